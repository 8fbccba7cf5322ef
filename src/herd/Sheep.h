#ifndef MEADOW_HERD_SHEEP_H
#define MEADOW_HERD_SHEEP_H

#include <SDL.h>

#include <memory>

#include "ExactDelete.h"
#include "ZemSprite.h"

class BleatSounds;

enum SheepState : int { Eating = 0, Running = 1, Sleeping = 2, Escaped = 3 };

// One animal of the herd, drawn with one of three sprites: grazing in its row, bolting to the
// right, or asleep. Exactly one sprite, the current one, is updated and drawn each frame.
class Sheep {
  public:
    // `y` is the row (top edge, pixels); `sounds` is borrowed and outlives the sheep.
    Sheep(int y, BleatSounds *sounds);

    Sheep(const Sheep &) = delete;
    Sheep &operator=(const Sheep &) = delete;

    void reset(int y);
    void startRunning();
    void fallAsleep();
    void update();

    SheepState state() const { return sheepState; }
    int getX() const { return currentSprite->getX(); }
    int getY() const { return currentSprite->getY(); }

    ExactPtr<ZemSprite> eatingSprite;
    ExactPtr<ZemSprite> runningSprite;
    ExactPtr<ZemSprite> sleepingSprite;
    ZemSprite *currentSprite;  // one of the three above; borrowed
    SheepState sheepState;
    BleatSounds *sounds;  // borrowed from the game

    // A sheep may bleat only in a frame at least this many ms after its previous bleat chance,
    // so that a desktop running thousands of frames a second bleats at the console's rate.
    static constexpr Uint32 bleatChanceInterval = 16;
    Uint32 lastBleatChance = 0;
    bool bleatChanceTaken = false;  // false until the first grazing frame after a reset

  private:
    void maybeBleat();
};

#endif
