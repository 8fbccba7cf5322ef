#ifndef MEADOW_SPRITE_BULLETPOOL_H
#define MEADOW_SPRITE_BULLETPOOL_H

#include <SDL.h>

#include <vector>

#include "ExactDelete.h"
#include "ZemBullet.h"

// A fixed set of bullets made from one picture, handed out no more often than the emission
// interval allows. Everything is made at construction: emitting and updating allocate nothing.
class BulletPool {
  public:
    // `bulletCount` bullets (0 counts as 1), each cutting its own copy of `file` into `count`
    // frames side by side.
    BulletPool(unsigned bulletCount, const char *file, unsigned count);

    BulletPool(const BulletPool &) = delete;
    BulletPool &operator=(const BulletPool &) = delete;

    // 0 lets every emission through.
    void setEmissionInterval(Uint32 ms) { emissionInterval = ms; }
    // Whether the interval allows an emission now; an allowed one restarts the interval.
    bool readyToEmit();
    // The idle bullet of the lowest index, now active and otherwise untouched; nullptr when the
    // interval refuses or every bullet is active. Borrowed: the pool keeps it.
    ZemBullet *emit();
    unsigned size() const { return static_cast<unsigned>(bullets.size()); }
    // Borrowed; nullptr when `index` is out of range.
    ZemBullet *at(unsigned index) const;
    void setColorKey(Uint8 red, Uint8 green, Uint8 blue);
    // Updates every bullet in list order, so later bullets are drawn over earlier ones.
    void update(int camX, int camY);
    void update();

    Uint32 lastEmission = 0;  // SDL_GetTicks ms of the last emission the interval allowed
    Uint32 emissionInterval = 0;
    std::vector<ExactPtr<ZemBullet>> bullets;  // each made as exactly a ZemBullet
};

#endif
