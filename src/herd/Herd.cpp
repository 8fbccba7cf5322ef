#include "Herd.h"

#include <cstdlib>

namespace {

constexpr int columnHeight = 200;  // pixels shared out among the rows

}  // namespace

Herd::Herd(int sheepCount, BleatSounds *sounds) {
    // The pools come first; their pictures are loaded before the sheep draw any random number.
    for (std::unique_ptr<BulletPool> &pool : pools) {
        pool = std::make_unique<BulletPool>(particlesPerPool, "zzz.bmp", particleFrames);
        pool->setColorKey(255, 255, 255);  // white is transparent
        pool->setEmissionInterval(particleEmissionInterval);
    }
    // A count below one makes an empty herd rather than a division by zero.
    this->sheepCount = sheepCount > 0 ? sheepCount : 0;
    this->sounds = sounds;
    for (int j = 0; j < this->sheepCount; ++j) sheep.emplace_back(new Sheep(rowOf(j), sounds));
    targetSheep = nullptr;
}

int Herd::rowOf(int index) const {
    // Quotient first: 11 sheep stand 18 px apart, at 0, 18, ..., 180.
    return (columnHeight / sheepCount) * index;
}

void Herd::reset() {
    for (int i = 0; i < sheepCount; ++i) sheep[i]->reset(rowOf(i));
    targetSheep = nullptr;
    for (std::unique_ptr<BulletPool> &pool : pools) {
        for (unsigned i = 0; i < pool->size(); ++i) {
            ZemBullet *particle = pool->at(i);
            particle->active = false;
            particle->setFrameInterval(0);
            particle->setMoveInterval(0);
        }
    }
}

int Herd::pickEatingSheep() {
    // Without a grazing sheep the draw below would never end.
    bool anyEating = false;
    for (const std::unique_ptr<Sheep> &s : sheep) anyEating = anyEating || s->state() == Eating;
    if (!anyEating) return noSheep;
    int r;
    do {
        r = rand() % sheepCount;
    } while (sheep[r]->state() != Eating);
    return r;
}

void Herd::releaseSheep() {
    if (targetSheep != nullptr) return;
    int i = pickEatingSheep();
    if (i == noSheep) return;
    targetSheep = sheep[i].get();
    targetSheep->startRunning();
}

void Herd::update() {
    // The k-th sleeping sheep in list order uses pool k, worked out afresh every frame.
    size_t k = 0;
    for (const auto &one : sheep) {
        Sheep &s = *one;
        s.update();
        if (s.state() != Sleeping) continue;
        // A sixth sleeper finds no pool and gives off nothing.
        if (k < pools.size()) {
            BulletPool &pool = *pools[k];
            if (ZemBullet *particle = pool.emit()) launchParticle(*particle, s.getX(), s.getY());
            // Drawn right after its sheep: over it, under the sheep below.
            pool.update();
        }
        ++k;
    }
    if (targetSheep != nullptr && targetSheep->state() == Escaped) targetSheep = nullptr;
}

void Herd::launchParticle(ZemBullet &particle, int sheepX, int sheepY) {
    particle.setAlpha(particleAlpha);
    particle.setFrameInterval(particleFrameInterval);
    particle.setPosition(sheepX + particleOffsetX, sheepY + particleOffsetY);
    particle.setVelocity(0, particleVelocityY);
    particle.setMoveInterval(particleMoveInterval);
}

void Herd::shootTarget() {
    if (targetSheep == nullptr) return;
    targetSheep->fallAsleep();
    targetSheep = nullptr;
}
