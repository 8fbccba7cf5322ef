// ZemSprite: construction, frames, colour key and alpha.
#include <cstdio>

#include "PictureLoader.h"
#include "ZemSprite.h"

namespace {

// Every frame is made alike: a 32-bit RGBA surface with the screen's flags, converted to the
// display format; the 32-bit surface is released at once. `file` names the sprite's picture in
// the message should SDL run out of memory.
SDL_Surface *newFrameSurface(int width, int height, const char *file) {
    SDL_Surface *rgba = SDL_CreateRGBSurface(SDL_GetVideoSurface()->flags, width, height, 32,
                                             0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000);
    if (rgba == nullptr) failLoad(file, SDL_GetError());
    SDL_Surface *frame = SDL_DisplayFormat(rgba);
    SDL_FreeSurface(rgba);
    if (frame == nullptr) failLoad(file, SDL_GetError());
    // The display format has no alpha channel, yet the copy keeps the RGBA surface's per-surface
    // alpha of 255. SDL 1.2 blits that as opaque; the SDL 1.2 layer over SDL 2 blends it, and a
    // keyed blit with blending takes SDL 2's generic per-pixel path, 17 times slower. Opaque
    // until setAlpha: the same pixels either way.
    SDL_SetAlpha(frame, 0, SDL_ALPHA_OPAQUE);
    return frame;
}

}  // namespace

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
    frameCount = 1;  // before the fill, which refuses a frame the sprite does not have
    fillFrame(0, SDL_MapRGB(frames[0]->format, 255, 255, 255));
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
        // Nothing is left behind should failLoad throw (the fuzz targets' does): a constructor
        // that does not finish runs no destructor.
        SDL_FreeSurface(sheet);
        sheet = nullptr;
        failLoad(file, reason);
    }
    cutFrames(file, columns, rows);
    finishConstruction();
}

void ZemSprite::cutFrames(const char *file, unsigned columns, unsigned rows) {
    frames.reset(new SDL_Surface *[columns * rows]);
    // Only the first frame is made from 32-bit RGBA; the others are display-format copies of it,
    // made blank before any frame gets its pixels. They come out alike (format, flags, alpha), and
    // SDL copies them row by row instead of converting every pixel, which was a third of start-up.
    SDL_Surface *blank = newFrameSurface(width, height, file);
    for (unsigned k = 1; k < columns * rows; ++k) {
        frames[k] = SDL_DisplayFormat(blank);
        if (frames[k] == nullptr) failLoad(file, SDL_GetError());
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

void ZemSprite::setFrame(unsigned index) {
    currentFrame = index >= frameCount ? frameCount - 1 : index;
    frameSurface = frames[currentFrame];
}

void ZemSprite::fillFrame(int index, Uint32 colour) {
    // Refused, not written past the frames.
    if (index < 0 || static_cast<unsigned>(index) >= frameCount) return;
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
