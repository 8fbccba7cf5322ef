#include "Sheep.h"

#include <cstdlib>

#include "BleatSounds.h"
#include "StepTimer.h"

namespace {

// The colour painted where a sheep picture is transparent.
constexpr Uint8 keyRed = 106, keyGreen = 76, keyBlue = 48;

// x of the right edge of the screen: a running sheep whose truncated x reaches it has escaped.
constexpr int screenWidth = 320;

}  // namespace

Sheep::Sheep(int y, BleatSounds *sounds) : sounds(sounds) {
    // Random draws in this order: starting frame, frame interval, then reset's x.
    eatingSprite = makeExact<ZemSprite>("eating.bmp", 15);
    eatingSprite->setFrame(rand() % 15);
    eatingSprite->setColorKey(keyRed, keyGreen, keyBlue);
    eatingSprite->setFrameInterval(rand() % 90 + 70);

    runningSprite = makeExact<ZemSprite>("running.bmp", 9);
    runningSprite->setColorKey(keyRed, keyGreen, keyBlue);
    runningSprite->setVisible(false);

    // Resting on frame 6 with no steps, saved as the bottom of the stack so that falling asleep
    // comes back to it.
    sleepingSprite = makeExact<ZemSprite>("sleeping.bmp", 7);
    sleepingSprite->setFrameRange(6, 6);
    sleepingSprite->setFrameInterval(0);
    sleepingSprite->setColorKey(keyRed, keyGreen, keyBlue);
    sleepingSprite->setVisible(false);

    reset(y);
}

void Sheep::reset(int y) {
    sheepState = Eating;
    currentSprite = eatingSprite.get();
    eatingSprite->setVisible(true);
    eatingSprite->setPosition(rand() % 10, y);
    bleatChanceTaken = false;
}

void Sheep::startRunning() {
    if (currentSprite != eatingSprite.get()) return;
    runningSprite->setPosition(eatingSprite->getX(), eatingSprite->getY());
    runningSprite->setFrameInterval(10);
    // 1.6 px more per movement step every 20 ms, starting afresh at 10 px per step.
    runningSprite->setAcceleration(1.6f, 0);
    runningSprite->setAccelerationInterval(20);
    runningSprite->setVelocity(10.0f, 0);
    runningSprite->setMoveInterval(20);
    eatingSprite->setVisible(false);
    runningSprite->setVisible(true);
    currentSprite = runningSprite.get();
    sheepState = Running;
}

void Sheep::fallAsleep() {
    if (currentSprite != runningSprite.get()) return;
    sleepingSprite->setFrameRange(0, 6);
    sleepingSprite->setAnimationTiming(130, 1);
    sleepingSprite->setPosition(runningSprite->getX(), runningSprite->getY());
    runningSprite->setVisible(false);
    sleepingSprite->setVisible(true);
    currentSprite = sleepingSprite.get();
    sheepState = Sleeping;
}

void Sheep::update() {
    currentSprite->update(0, 0);
    if (currentSprite == runningSprite.get()) {
        if (runningSprite->getX() < screenWidth) return;
        runningSprite->setVelocity(0, 0);
        runningSprite->setMoveInterval(0);
        runningSprite->setVisible(false);
        runningSprite->setPosition(0, 0);
        sheepState = Escaped;
    } else if (currentSprite == eatingSprite.get()) {
        maybeBleat();
    }
}

void Sheep::maybeBleat() {
    // One draw per grazing frame whatever the clock says, so the random sequence stays the same.
    const int draw = rand() % 6000;
    const Uint32 now = SDL_GetTicks();
    // Unsigned difference: safe across the wrap of the 32-bit clock.
    const bool chance = !bleatChanceTaken || elapsedMs(now, lastBleatChance) >= bleatChanceInterval;
    if (!chance) return;
    bleatChanceTaken = true;
    lastBleatChance = now;
    if (draw < 3) sounds->play(draw);
}
