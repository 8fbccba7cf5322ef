// ZemSprite: position, velocity and acceleration on their timers, visibility and drawing.
#include <cmath>

#include "StepTimer.h"
#include "ZemSprite.h"

namespace {

// Truncation toward zero. Converting a float outside int's range is undefined, so positions that
// far off saturate, and NaN reads as 0.
int truncated(float position) {
    if (std::isnan(position)) return 0;
    if (position >= 2147483648.0f) return 2147483647;
    if (position < -2147483648.0f) return -2147483647 - 1;
    return static_cast<int>(position);
}

// A blit rectangle holds signed 16-bit coordinates: from here on a position would wrap round
// onto the screen.
constexpr float blitLimit = 32768.0f;

// The blit coordinate of a draw position: truncated toward zero, and 0 for a negative one (or
// NaN), so that a sprite left of or above the screen is drawn against that edge. False, with
// nothing to draw, for a position past the blit's reach, which is far off the screen.
bool blitCoordinate(float position, Sint16 &coordinate) {
    if (position >= blitLimit) return false;  // +inf too
    coordinate = position > 0.0f ? static_cast<Sint16>(position) : Sint16{0};
    return true;
}

}  // namespace

void ZemSprite::onMove() {}
void ZemSprite::onAccelerate() {}

void ZemSprite::setPosition(int newX, int newY) {
    x = static_cast<float>(newX);
    y = static_cast<float>(newY);
}

int ZemSprite::getX() const {
    return truncated(x);
}

int ZemSprite::getY() const {
    return truncated(y);
}

void ZemSprite::setVelocity(float newVx, float newVy) {
    vx = newVx;
    vy = newVy;
}

void ZemSprite::setAcceleration(float newAx, float newAy) {
    ax = newAx;
    ay = newAy;
}

bool ZemSprite::toggleVisible() {
    visible = !visible;
    return visible;
}

void ZemSprite::move() {
    x += vx;
    y += vy;
    onMove();
    syncDrawPosition();
}

void ZemSprite::accelerate() {
    vx += ax;
    vy += ay;
    onAccelerate();
}

void ZemSprite::updateMovement() {
    if (stepDue(moveInterval, lastMoveTime, updateTime)) move();
}

void ZemSprite::updateAcceleration() {
    if (stepDue(accelerationInterval, lastAccelerationTime, updateTime)) accelerate();
}

void ZemSprite::setDrawPosition(int camX, int camY) {
    drawX = x - static_cast<float>(camX);
    drawY = y - static_cast<float>(camY);
}

void ZemSprite::syncDrawPosition() {
    drawX = x;
    drawY = y;
}

void ZemSprite::draw(SDL_Surface *target) {
    if (!visible) return;
    SDL_Rect source = {0, 0, static_cast<Uint16>(width), static_cast<Uint16>(height)};
    SDL_Rect destination = {0, 0, 0, 0};
    if (!blitCoordinate(drawX, destination.x) || !blitCoordinate(drawY, destination.y)) return;
    SDL_BlitSurface(frameSurface, &source, target, &destination);
}

void ZemSprite::draw() {
    draw(SDL_GetVideoSurface());
}

void ZemSprite::update(int camX, int camY) {
    // One clock reading serves all three timers.
    updateTime = SDL_GetTicks();
    updateMovement();
    updateAnimation();
    updateAcceleration();
    setDrawPosition(camX, camY);
    draw();
}

void ZemSprite::update() {
    update(0, 0);
}

bool ZemSprite::isOnScreen(int camX, int camY) {
    const SDL_Surface *screen = SDL_GetVideoSurface();
    setDrawPosition(camX, camY);
    if (!visible) return false;
    // Float comparisons: NaN fails them all.
    return drawX >= 0.0f && drawX < static_cast<float>(screen->w) && drawY >= 0.0f &&
           drawY < static_cast<float>(screen->h);
}

bool ZemSprite::isOnScreen() {
    return isOnScreen(0, 0);
}
