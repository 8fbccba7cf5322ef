#include "ZemSprite.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "PictureLoader.h"
#include "StepTimer.h"

namespace {

// Every frame is made alike: a 32-bit RGBA surface with the screen's flags, converted to the
// display format; the 32-bit surface is released at once. `what` names the frames' origin if
// SDL runs out of memory.
SDL_Surface *newFrameSurface(int width, int height, const char *what) {
    SDL_Surface *rgba = SDL_CreateRGBSurface(SDL_GetVideoSurface()->flags, width, height, 32,
                                             0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000);
    if (rgba == nullptr) failLoad(what, SDL_GetError());
    SDL_Surface *frame = SDL_DisplayFormat(rgba);
    SDL_FreeSurface(rgba);
    if (frame == nullptr) failLoad(what, SDL_GetError());
    return frame;
}

// Truncation toward zero. Converting a float outside int's range is undefined, so positions that
// far off saturate, and NaN reads as 0.
int truncated(float position) {
    if (std::isnan(position)) return 0;
    if (position >= 2147483648.0f) return 2147483647;
    if (position < -2147483648.0f) return -2147483647 - 1;
    return static_cast<int>(position);
}

// A blit coordinate: the position truncated toward zero as an unsigned number, so that a sprite
// left of or above the screen is drawn against that edge, and then its low 16 bits.
Sint16 blitCoordinate(float position) {
    if (!(position > 0.0f) || std::isinf(position)) return 0;  // also NaN
    // On the screen and well past it the whole part is its own low 16 bits: no fmod, which was
    // a fifth of the herd's own work in a frame.
    if (position < 65536.0f) return static_cast<Sint16>(static_cast<Uint16>(position));
    const float low = std::fmod(std::trunc(position), 65536.0f);
    return static_cast<Sint16>(static_cast<Uint16>(low));
}

// A sprite's box on the playfield. 64-bit so that right and bottom of a far-off sprite cannot
// overflow.
struct Box {
    long long left, top, right, bottom;
};

Box boxOf(const ZemSprite &sprite) {
    const long long left = sprite.getX();
    const long long top = sprite.getY();
    return {left, top, left + sprite.width, top + sprite.height};
}

Box shrunk(const Box &box, int insetX, int insetY) {
    return {box.left + insetX, box.top + insetY, box.right - insetX, box.bottom - insetY};
}

// Boxes that share only an edge or a corner meet.
bool boxesMeet(const Box &a, const Box &b) {
    return !(a.bottom < b.top || a.top > b.bottom || a.right < b.left || a.left > b.right);
}

// What a pixel test scans: the playfield pixels that both boxes cover (right and bottom
// exclusive), and each sprite's box to find its frame coordinates.
struct Overlap {
    Box area;
    Box first;
    Box second;
    int columns() const { return static_cast<int>(area.right - area.left); }
    int rows() const { return static_cast<int>(area.bottom - area.top); }
};

// False, with nothing to scan, when either sprite is hidden or the boxes at most touch.
bool findOverlap(const ZemSprite &a, const ZemSprite &b, Overlap &overlap) {
    if (!a.isVisible() || !b.isVisible()) return false;
    overlap.first = boxOf(a);
    overlap.second = boxOf(b);
    if (!boxesMeet(overlap.first, overlap.second)) return false;
    overlap.area = {std::max(overlap.first.left, overlap.second.left),
                    std::max(overlap.first.top, overlap.second.top),
                    std::min(overlap.first.right, overlap.second.right),
                    std::min(overlap.first.bottom, overlap.second.bottom)};
    return overlap.columns() > 0 && overlap.rows() > 0;
}

// Start of the overlap in a frame's pixel memory.
template <typename Pixel>
const Uint8 *overlapStart(const SDL_Surface *frame, const Box &box, const Box &area) {
    return static_cast<const Uint8 *>(frame->pixels) + (area.top - box.top) * frame->pitch +
           (area.left - box.left) * static_cast<long long>(sizeof(Pixel));
}

// Row by row, top to bottom and left to right, up to the first pixel that is opaque in both
// locked frames.
template <typename Pixel>
bool scanLockedFrames(const ZemSprite &a, const ZemSprite &b, const Overlap &overlap) {
    const Uint8 *rowA = overlapStart<Pixel>(a.frameSurface, overlap.first, overlap.area);
    const Uint8 *rowB = overlapStart<Pixel>(b.frameSurface, overlap.second, overlap.area);
    for (int row = 0; row < overlap.rows(); ++row) {
        const Pixel *pixelA = reinterpret_cast<const Pixel *>(rowA);
        const Pixel *pixelB = reinterpret_cast<const Pixel *>(rowB);
        for (int column = 0; column < overlap.columns(); ++column) {
            if (static_cast<Uint32>(pixelA[column]) != a.colorKey &&
                static_cast<Uint32>(pixelB[column]) != b.colorKey) {
                return true;
            }
        }
        rowA += a.frameSurface->pitch;
        rowB += b.frameSurface->pitch;
    }
    return false;
}

// The direct pixel tests: each frame locked once around the scan.
template <typename Pixel>
bool directPixelsCollide(const ZemSprite &a, const ZemSprite &b) {
    SDL_Surface *frameA = a.frameSurface;
    SDL_Surface *frameB = b.frameSurface;
    // Frames of another pixel size would be read past their end.
    if (frameA->format->BytesPerPixel != sizeof(Pixel) ||
        frameB->format->BytesPerPixel != sizeof(Pixel)) {
        return false;
    }
    Overlap overlap;
    if (!findOverlap(a, b, overlap)) return false;
    SDL_LockSurface(frameA);
    SDL_LockSurface(frameB);
    const bool collides = scanLockedFrames<Pixel>(a, b, overlap);
    SDL_UnlockSurface(frameA);
    SDL_UnlockSurface(frameB);
    return collides;
}

}  // namespace

// Construction and images.

ZemSprite::ZemSprite(const char *file, unsigned columns, unsigned rows) {
    resetSprite();
    loadFrames(file, columns, rows);
}

ZemSprite::ZemSprite(const char *file, unsigned count) {
    resetSprite();
    loadFrames(file, count, 1);
}

ZemSprite::ZemSprite(int width, int height) {
    resetSprite();
    frames.reset(new SDL_Surface *[1]);
    frames[0] = newFrameSurface(width, height, "a blank frame");
    sheet = frames[0];
    fillFrame(0, SDL_MapRGB(frames[0]->format, 255, 255, 255));
    frameCount = 1;
    firstFrame = 0;
    lastFrame = 0;
    this->width = width;
    this->height = height;
    finishConstruction();
}

ZemSprite::~ZemSprite() {
    if (sheet != frames[0]) SDL_FreeSurface(sheet);  // a blank sprite's sheet is its frame 0
    for (unsigned i = 0; i < frameCount; ++i) SDL_FreeSurface(frames[i]);
}

void ZemSprite::resetSprite() {
    vx = vy = ax = ay = 0;
    const Uint32 now = SDL_GetTicks();
    lastMoveTime = lastFrameTime = lastAccelerationTime = now;
    visible = true;
    moveInterval = frameInterval = accelerationInterval = 0;
    loopForever = false;
    loopsLeft = 0;
    oneShot = false;
    x = y = drawX = drawY = 0;
}

void ZemSprite::loadFrames(const char *file, unsigned columns, unsigned rows) {
    frameCount = columns * rows;
    if (frameCount == 0) failLoad(file, "a sprite needs at least one frame");
    sheet = loadPicture(file, PictureFormat::AnyImage);
    firstFrame = 0;
    lastFrame = frameCount - 1;
    height = static_cast<int>(static_cast<unsigned>(sheet->h) / rows);
    width = static_cast<int>(static_cast<unsigned>(sheet->w) / columns);
    // Frames of no pixels would make every later blit and pixel test meaningless.
    if (width == 0 || height == 0) {
        char reason[96];
        if (rows == 1) {
            std::snprintf(reason, sizeof reason, "%dx%d pixels is too small for %u frames",
                          sheet->w, sheet->h, columns);
        } else {
            std::snprintf(reason, sizeof reason, "%dx%d pixels is too small for %ux%u frames",
                          sheet->w, sheet->h, columns, rows);
        }
        // Nothing is left behind should failLoad return control (the fuzz targets' does).
        SDL_FreeSurface(sheet);
        sheet = nullptr;
        failLoad(file, reason);
    }
    cutFrames(columns, rows);
    finishConstruction();
}

void ZemSprite::cutFrames(unsigned columns, unsigned rows) {
    frames.reset(new SDL_Surface *[columns * rows]);
    // Only the first frame is made from 32-bit RGBA; the others are display-format copies of it,
    // made blank before any frame gets its pixels. They come out alike (format, flags, alpha), and
    // SDL copies them row by row instead of converting every pixel, which was a third of start-up.
    SDL_Surface *blank = newFrameSurface(width, height, "a sprite frame");
    for (unsigned k = 1; k < columns * rows; ++k) {
        frames[k] = SDL_DisplayFormat(blank);
        if (frames[k] == nullptr) failLoad("a sprite frame", SDL_GetError());
    }
    frames[0] = blank;
    SDL_Rect source = {0, 0, static_cast<Uint16>(width), static_cast<Uint16>(height)};
    SDL_Rect destination = source;
    for (unsigned i = 0; i < columns; ++i) {
        for (unsigned j = 0; j < rows; ++j) {
            SDL_Surface *frame = frames[i + j * columns];
            source.x = static_cast<Sint16>(i * width);
            source.y = static_cast<Sint16>(j * height);
            destination.x = 0;
            destination.y = 0;
            // The sheet has no colour key yet: each frame gets a plain copy of its region.
            SDL_BlitSurface(sheet, &source, frame, &destination);
        }
    }
}

void ZemSprite::finishConstruction() {
    setFrame(0);
    insetY = height / 10;
    insetX = width / 10;
    // Until the first update the timers compare against the construction time.
    updateTime = lastFrameTime;
    animationTop = -1;
    pushAnimation();
}

void ZemSprite::onMove() {}
void ZemSprite::onFrameAdvance() {}
void ZemSprite::onAccelerate() {}

void ZemSprite::setFrame(unsigned index) {
    currentFrame = index >= frameCount ? frameCount - 1 : index;
    frameSurface = frames[currentFrame];
}

void ZemSprite::fillFrame(int index, Uint32 colour) {
    SDL_FillRect(frames[index], nullptr, colour);
}

void ZemSprite::setAlpha(Uint8 alpha) {
    for (unsigned i = 0; i < frameCount; ++i) {
        SDL_SetAlpha(frames[i], SDL_SRCALPHA | SDL_RLEACCEL, alpha);
    }
}

void ZemSprite::setColorKey(Uint8 red, Uint8 green, Uint8 blue) {
    colorKey = SDL_MapRGB(SDL_GetVideoSurface()->format, red, green, blue);
    SDL_SetColorKey(sheet, SDL_SRCCOLORKEY | SDL_RLEACCEL, colorKey);
    for (unsigned i = 0; i < frameCount; ++i) {
        SDL_SetColorKey(frames[i], SDL_SRCCOLORKEY | SDL_RLEACCEL, colorKey);
    }
}

// Animation.

void ZemSprite::pushAnimation() {
    if (oneShot) return;
    animationTop = std::min(animationTop + 1, 3);  // a full stack replaces its top entry
    if (loopForever) animationTop = 0;  // nothing above a loop that never ends is ever resumed
    animationStack[animationTop] = {currentFrame, firstFrame, lastFrame,
                                    loopForever,  loopsLeft,  frameInterval};
}

void ZemSprite::popAnimation() {
    if (oneShot || animationTop == -1) return;
    --animationTop;
    if (animationTop == -1) return;  // nothing beneath: the current setting stays in force
    const AnimationRecord &saved = animationStack[animationTop];
    setFrame(saved.frame);
    firstFrame = saved.firstFrame;
    lastFrame = saved.lastFrame;
    loopForever = saved.loopForever;
    loopsLeft = saved.loopsLeft;
    frameInterval = saved.frameInterval;
}

void ZemSprite::setAnimationTiming(Uint32 interval, int loops) {
    loopForever = loops == 0;
    frameInterval = interval;
    loopsLeft = loops;
    pushAnimation();
}

void ZemSprite::setFrameInterval(Uint32 interval) {
    setAnimationTiming(interval, 0);
}

void ZemSprite::setFrameRange(unsigned first, unsigned last) {
    if (first >= frameCount) first = frameCount - 1;
    if (last < first) last = first;
    if (last >= frameCount) last = frameCount - 1;
    lastFrame = last;
    firstFrame = first;
    setFrame(first);
}

void ZemSprite::playOnce(unsigned first, unsigned last, Uint32 interval, int loops) {
    if (oneShot) return;  // a one-shot in progress is never interrupted
    visible = true;
    animationTop = -1;
    if (loops == 0) loops = 1;
    setFrameRange(first, last);
    setAnimationTiming(interval, loops);
    oneShot = true;
}

void ZemSprite::advanceFrame() {
    ++currentFrame;
    if (loopForever) {
        if (currentFrame > lastFrame) setFrame(firstFrame);
    } else if (currentFrame > lastFrame) {
        --loopsLeft;
        if (loopsLeft != 0) {
            setFrame(firstFrame);
        } else if (oneShot) {
            visible = false;
            accelerationInterval = 0;
            moveInterval = 0;
            oneShot = false;
            animationTop = -1;
            // Stopped, saved as the only entry; the frame stays one past the range.
            setFrameInterval(0);
        } else {
            popAnimation();
        }
    }
    // The hook sees the new currentFrame while frameSurface may still show the previous frame.
    onFrameAdvance();
    setFrame(currentFrame);
}

void ZemSprite::updateAnimation() {
    if (stepDue(frameInterval, lastFrameTime, updateTime)) advanceFrame();
}

// Motion and drawing.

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
    SDL_Rect destination = {blitCoordinate(drawX), blitCoordinate(drawY), 0, 0};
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

// Collisions.

bool ZemSprite::collidesBox(const ZemSprite &other) const {
    if (!visible || !other.visible) return false;
    return boxesMeet(boxOf(*this), boxOf(other));
}

bool ZemSprite::collidesInsetBox(const ZemSprite &other) const {
    if (!visible || !other.visible) return false;
    return boxesMeet(shrunk(boxOf(*this), insetX, insetY),
                     shrunk(boxOf(other), other.insetX, other.insetY));
}

Uint32 ZemSprite::pixelAt(int x, int y) const {
    if (frameSurface->format->BytesPerPixel != 4) return colorKey;  // reads as transparent
    SDL_LockSurface(frameSurface);
    const Uint8 *row = static_cast<const Uint8 *>(frameSurface->pixels) + y * frameSurface->pitch;
    const Uint32 value = reinterpret_cast<const Uint32 *>(row)[x];
    SDL_UnlockSurface(frameSurface);
    return value;
}

bool ZemSprite::collidesPixels(const ZemSprite &other) const {
    Overlap overlap;
    if (!findOverlap(*this, other, overlap)) return false;
    for (long long py = overlap.area.top; py < overlap.area.bottom; ++py) {
        for (long long px = overlap.area.left; px < overlap.area.right; ++px) {
            const Uint32 mine = pixelAt(static_cast<int>(px - overlap.first.left),
                                        static_cast<int>(py - overlap.first.top));
            const Uint32 theirs = other.pixelAt(static_cast<int>(px - overlap.second.left),
                                                static_cast<int>(py - overlap.second.top));
            if (mine != colorKey && theirs != other.colorKey) return true;
        }
    }
    return false;
}

bool ZemSprite::collidesPixels32(const ZemSprite &other) const {
    return directPixelsCollide<Uint32>(*this, other);
}

bool ZemSprite::collidesPixelsFast(const ZemSprite &other) const {
    return collidesPixels32(other);
}

bool ZemSprite::collidesPixels16(const ZemSprite &other) const {
    return directPixelsCollide<Uint16>(*this, other);
}
