/*
 * Lends out bullets built up front. emit marks one active and the bullet's own update marks it
 * idle again once off screen or hidden, so the pool refills through regular update calls.
 */
#include "BulletPool.h"

#include "StepTimer.h"

BulletPool::BulletPool(unsigned bulletCount, const char *file, unsigned count) {
    if (bulletCount == 0) bulletCount = 1;
    bullets.reserve(bulletCount);
    for (unsigned i = 0; i < bulletCount; ++i) {
        bullets.push_back(makeExact<ZemBullet>(file, count));
    }
    lastEmission = SDL_GetTicks();
}

bool BulletPool::readyToEmit() {
    if (emissionInterval == 0) return true;
    const Uint32 now = SDL_GetTicks();
    // With interval 100 and an emission at 1000, a try at 1100 is refused and one at 1101 allowed.
    if (!intervalPassed(now, lastEmission, emissionInterval)) return false;
    lastEmission = now;
    return true;
}

ZemBullet *BulletPool::emit() {
    // The clock is taken even when no bullet is idle: the next try waits a full interval.
    if (!readyToEmit()) return nullptr;
    for (const auto &bullet : bullets) {
        if (!bullet->active) {
            // A bullet retired off screen keeps that position; unless the caller moves it first,
            // the next update may retire it again.
            bullet->active = true;
            return bullet.get();
        }
    }
    return nullptr;
}

ZemBullet *BulletPool::at(unsigned index) const {
    return index < bullets.size() ? bullets[index].get() : nullptr;
}

void BulletPool::setColorKey(Uint8 red, Uint8 green, Uint8 blue) {
    for (const auto &bullet : bullets) bullet->setColorKey(red, green, blue);
}

void BulletPool::update(int camX, int camY) {
    for (const auto &bullet : bullets) bullet->update(camX, camY);
}

void BulletPool::update() {
    update(0, 0);
}
