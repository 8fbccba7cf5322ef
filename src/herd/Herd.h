#ifndef MEADOW_HERD_HERD_H
#define MEADOW_HERD_HERD_H

#include <SDL.h>

#include <array>
#include <memory>
#include <vector>

#include "BulletPool.h"
#include "Sheep.h"

class BleatSounds;

// The sheep of the meadow in a column at the left edge, the one that is running (the target),
// and the five pools of "zzz" particles that sleeping sheep give off.
class Herd {
  public:
    // `sounds` is borrowed and handed to every sheep.
    Herd(int sheepCount, BleatSounds *sounds);

    Herd(const Herd &) = delete;
    Herd &operator=(const Herd &) = delete;

    void reset();
    // Index of a random grazing sheep, or noSheep when none grazes.
    int pickEatingSheep();
    void releaseSheep();
    void update();
    Sheep *target() const { return targetSheep; }
    void shootTarget();
    void clearTarget() { targetSheep = nullptr; }

    static constexpr int noSheep = -1;
    // The "zzz" particles: five pools of six, each particle cut from "zzz.bmp" into its frames.
    static constexpr int poolCount = 5;
    static constexpr int particlesPerPool = 6;
    static constexpr unsigned particleFrames = 15;
    static constexpr Uint32 particleEmissionInterval = 500;  // ms; a pool emits after more
    // How the herd sets off a particle: translucent, from a point on its sheep's back, rising.
    static constexpr Uint8 particleAlpha = 190;
    static constexpr Uint32 particleFrameInterval = 180;  // ms
    static constexpr int particleOffsetX = 54;  // from the sleeping sheep's position, pixels
    static constexpr int particleOffsetY = 30;
    static constexpr float particleVelocityY = -5.2f;    // pixels per movement step, so upwards
    static constexpr Uint32 particleMoveInterval = 160;  // ms
    // Sets off a particle a pool has just emitted as from a sleeping sheep at (sheepX, sheepY), as
    // update() sets off every particle its pools emit.
    static void launchParticle(ZemBullet &particle, int sheepX, int sheepY);

    std::vector<std::unique_ptr<Sheep>> sheep;  // index 0 is the top row
    Sheep *targetSheep = nullptr;               // the running sheep, borrowed from `sheep`
    int sheepCount;
    BleatSounds *sounds;  // borrowed from the game
    std::array<std::unique_ptr<BulletPool>, poolCount> pools;

  private:
    int rowOf(int index) const;
};

#endif
