#ifndef MEADOW_SPRITE_ZEMBULLET_H
#define MEADOW_SPRITE_ZEMBULLET_H

#include "ZemSprite.h"

// A short-lived sprite reused through a BulletPool: while active it moves, animates and draws
// itself, and it retires at the first update that finds it off the screen or hidden. A subclass
// may add the sprite's hooks; like every sprite it is destroyed through its own type (the pool
// makes and deletes plain ZemBullets).
class ZemBullet : public ZemSprite {
  public:
    // As the strip and blank constructors of ZemSprite; idle until a pool hands it out.
    ZemBullet(const char *file, unsigned count);
    ZemBullet(int width, int height);

    // The bullet's frame, through a ZemBullet or a ZemSprite alike: an inactive bullet does
    // nothing, one off the screen retires. update() is the sprite's, which calls this.
    using ZemSprite::update;
    void update(int camX, int camY) override;

    bool active = false;
};

#endif
