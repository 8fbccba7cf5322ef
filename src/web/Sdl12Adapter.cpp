#include "Sdl12Adapter.h"

#include <SDL2/SDL_mixer.h>
#include <emscripten.h>

#include <algorithm>
#include <cstdio>

namespace {

SDL_Window *window = nullptr;   // the page's canvas; lives for the rest of the run
SDL_Surface *screen = nullptr;  // the game's 16-bit screen, owned here

}  // namespace

// The page's side of these is in page/adapter.js.
// clang-format off

// True once per browser frame: a flip shows the screen then, and not in the hundreds of flips
// between, which no display would show.
EM_JS(int, meadow_present_due, (), { return Module.meadowPresentDue(); });

// Gives the browser its turn: input, timers, audio and drawing run, then the game goes on; the
// game's stack is kept by ASYNCIFY.
EM_ASYNC_JS(void, meadow_yield, (), { await Module.meadowYield(); });

// True when the page asked for emscripten_sleep(0) instead, to compare the ways.
EM_JS(int, meadow_yield_by_sleep, (), { return Module.meadowYieldKind === "sleep"; });

// A key press or a tap handed to the game, reported on the page's clock for the benchmark and
// the tests, which compare it with the browser event's own time stamp.
EM_JS(void, meadow_press_read, (), { Module.meadowPressRead(); });

// Each flip, with the screen's RGB565 pixels (320 x 240, rows of 640 bytes), for the tests and
// the benchmark that watch the game frame by frame.
EM_JS(void, meadow_flipped, (const void *pixels), { Module.meadowFlipped(pixels); });

// clang-format on

namespace sdl12 {

int init(Uint32 flags) {
    if (SDL_Init(flags) >= 0) return 0;
    if ((flags & SDL_INIT_AUDIO) == 0) return -1;
    std::printf("No sound in this browser: %s\n", SDL_GetError());
    return SDL_Init(flags & ~SDL_INIT_AUDIO);
}

int openAudio(int frequency, Uint16 format, int channels, int chunkSize) {
    if (Mix_OpenAudio(frequency, format, channels, std::max(chunkSize, smallestChunk)) < 0) {
        // The sounds then fail to load and are skipped; the game itself needs none of them.
        std::printf("No sound in this browser: %s\n", Mix_GetError());
    }
    return 0;
}

SDL_Surface *setVideoMode(int width, int height, int bitsPerPixel, Uint32) {
    if (bitsPerPixel != 16) {
        SDL_SetError("only a 16-bit screen is made here, not %d bits", bitsPerPixel);
        return nullptr;
    }
    window = SDL_CreateWindow("Meadow", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width,
                              height, 0);
    if (window == nullptr) return nullptr;
    // Typed text would come as events of its own besides the key presses.
    SDL_StopTextInput();
    screen = SDL_CreateRGBSurfaceWithFormat(0, width, height, 16, SDL_PIXELFORMAT_RGB565);
    return screen;
}

SDL_Surface *getVideoSurface() {
    return screen;
}

int flip(SDL_Surface *surface) {
    if (meadow_present_due()) {
        SDL_Surface *canvas = SDL_GetWindowSurface(window);
        if (canvas != nullptr && SDL_BlitSurface(surface, nullptr, canvas, nullptr) == 0) {
            SDL_UpdateWindowSurface(window);
        }
    }
    meadow_flipped(surface->pixels);
    static const bool bySleep = meadow_yield_by_sleep() != 0;
    if (bySleep) {
        emscripten_sleep(0);
    } else {
        meadow_yield();
    }
    return 0;
}

int blitSurface(SDL_Surface *source, const Rect *sourceRect, SDL_Surface *destination,
                Rect *destinationRect) {
    SDL_Rect from;
    if (sourceRect != nullptr) from = {sourceRect->x, sourceRect->y, sourceRect->w, sourceRect->h};
    // SDL 1.2 takes only the corner of the destination; the size comes from the source.
    SDL_Rect to = {0, 0, 0, 0};
    if (destinationRect != nullptr) to = {destinationRect->x, destinationRect->y, 0, 0};
    const int result = SDL_UpperBlit(source, sourceRect != nullptr ? &from : nullptr, destination,
                                     destinationRect != nullptr ? &to : nullptr);
    if (destinationRect != nullptr) {
        *destinationRect = {static_cast<Sint16>(to.x), static_cast<Sint16>(to.y),
                            static_cast<Uint16>(to.w), static_cast<Uint16>(to.h)};
    }
    return result;
}

SDL_Surface *displayFormat(SDL_Surface *surface) {
    SDL_Surface *copy = SDL_ConvertSurface(surface, screen->format, 0);
    // SDL 1.2 blits a copy without an alpha channel as opaque, whatever alpha its source had.
    if (copy != nullptr) SDL_SetSurfaceBlendMode(copy, SDL_BLENDMODE_NONE);
    return copy;
}

int setColorKey(SDL_Surface *surface, Uint32 flags, Uint32 key) {
    if (SDL_SetColorKey(surface, (flags & srcColorKey) != 0 ? SDL_TRUE : SDL_FALSE, key) < 0) {
        return -1;
    }
    return SDL_SetSurfaceRLE(surface, (flags & SDL_RLEACCEL) != 0 ? 1 : 0);
}

int setAlpha(SDL_Surface *surface, Uint32 flags, Uint8 alpha) {
    // Without SDL_SRCALPHA SDL 1.2 copies the surface opaque and keeps the alpha for later.
    const bool blend = (flags & srcAlpha) != 0;
    if (SDL_SetSurfaceAlphaMod(surface, alpha) < 0) return -1;
    return SDL_SetSurfaceBlendMode(surface, blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
}

namespace {

// The SDL 1.2 type of an SDL 2 event, in place; noEvent for one SDL 1.2 would not have sent.
Uint8 translate(SDL_Event &event) {
    switch (event.type) {
        case SDL_KEYDOWN:
            return event.key.repeat != 0 ? noEvent : keyDown;
        case SDL_KEYUP:
            return keyUp;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            const bool down = event.type == SDL_MOUSEBUTTONDOWN;
            event.jbutton.which = 0;
            event.jbutton.button = pointerButton;
            event.jbutton.state = down ? SDL_PRESSED : SDL_RELEASED;
            return down ? joyButtonDown : joyButtonUp;
        }
        case SDL_JOYBUTTONDOWN:
            return joyButtonDown;
        case SDL_JOYBUTTONUP:
            return joyButtonUp;
        case SDL_QUIT:
            return quit;
        default:
            return noEvent;
    }
}

}  // namespace

int pollEvent(SDL_Event *event) {
    SDL_Event taken;
    while (SDL_PollEvent(&taken) != 0) {
        const Uint8 type = translate(taken);
        if (type == noEvent) continue;
        taken.type = type;
        if (type == keyDown || type == joyButtonDown) meadow_press_read();
        if (event != nullptr) *event = taken;
        return 1;
    }
    return 0;
}

}  // namespace sdl12
