#include "ZemBullet.h"

ZemBullet::ZemBullet(const char *file, unsigned count) : ZemSprite(file, count) {}

ZemBullet::ZemBullet(int width, int height) : ZemSprite(width, height) {}

void ZemBullet::update(int camX, int camY) {
    if (!active) return;
    // Tested before this update's movement step: a bullet that moves off the screen is still
    // drawn once, against the edge, and retires at its next update.
    if (isOnScreen(camX, camY)) {
        ZemSprite::update(camX, camY);
        return;
    }
    // Position, velocity, frame and visibility stay for whoever emits it next.
    active = false;
    setMoveInterval(0);
    setFrameInterval(0);
    setAccelerationInterval(0);
}
