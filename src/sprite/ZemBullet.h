#ifndef MEADOW_SPRITE_ZEMBULLET_H
#define MEADOW_SPRITE_ZEMBULLET_H

#include "ZemSprite.h"

// A short-lived sprite reused through a BulletPool: while active it moves, animates and draws
// itself, and it retires at the first update that finds it off the screen or hidden. Final, so
// that its owners may delete it through its own type without a virtual destructor.
class ZemBullet final : public ZemSprite {
  public:
    // As the strip and blank constructors of ZemSprite; idle until a pool hands it out.
    ZemBullet(const char *file, unsigned count);
    ZemBullet(int width, int height);

    // Hide the sprite's own update: an inactive bullet does nothing, one off the screen retires.
    void update(int camX, int camY);
    void update();

    bool active = false;
};

#endif
