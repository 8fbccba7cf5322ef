// What the adapter (our SDL 1.2 on SDL 2) leaves to the browser: the screen drawn by the page at
// the start of each animation frame, the browser given its turn at every flip, the game's clock on
// the page's and every press stamped with its browser event's own time, WebAudio's smallest chunk,
// sound left out where the browser has none. Built with MEADOW_WEB_HOOKS, for the tests and the
// benchmark only, it also hands out each flip's pixels and each press's reading, and yields in the
// other ways they compare.
#include <emscripten.h>

#include <cstdio>

#include "AdapterHost.h"

// The page's side of these is in page/platform.js, of the hooks in page/hooks.js.
// clang-format off

// Each flip's screen, which the page draws at its next animation frame: the game is paused right
// after a flip whenever the page runs, so the pixels are that flip's.
EM_JS(void, meadow_screen_flipped, (const void *pixels, int pitch, int width, int height), {
  Module.meadowScreen.flipped(pixels, pitch, width, height);
});

// The time stamp of the browser event being dispatched (ms, page's clock: performance.now), read
// while SDL's listener runs: when the key or button went down, before the game could see it.
// Outside a dispatch, as for a gamepad that SDL polls, the time now.
EM_JS(double, meadow_event_time, (), {
  var event = window.event;
  return event && event.timeStamp ? event.timeStamp : performance.now();
});

// Gives the browser its turn: input, timers, audio and drawing run, then the game goes on; the
// game's stack is kept by ASYNCIFY.
EM_ASYNC_JS(void, meadow_yield, (), { await Module.meadowYield(); });

#ifdef MEADOW_WEB_HOOKS
// True when the page asked for emscripten_sleep(0) instead, to compare the ways.
EM_JS(int, meadow_yield_by_sleep, (), { return Module.meadowYieldKind === "sleep"; });

// A press taken by the game, reported on the page's clock, which the tests and the benchmark
// compare with the browser event's own time stamp.
EM_JS(void, meadow_press_read, (), { Module.meadowPressRead(); });

// Each flip, with the screen's RGB565 pixels (320 x 240, rows of 640 bytes), for the tests and
// the benchmark that watch the game frame by frame.
EM_JS(void, meadow_flipped, (const void *pixels), { Module.meadowFlipped(pixels); });
#endif

// clang-format on

namespace {

// SDL 2's event filter, run as SDL queues an event: a press takes its moment on the game's clock
// in common.timestamp, which SDL 1.2's events leave to us and WebPlatform.cpp reads.
int stampPress(void *, SDL_Event *event) {
    switch (event->type) {
        case SDL_KEYDOWN:
        case SDL_MOUSEBUTTONDOWN:
        case SDL_FINGERDOWN:
        case SDL_JOYBUTTONDOWN:
        case SDL_CONTROLLERBUTTONDOWN:
            event->common.timestamp = static_cast<Uint32>(meadow_event_time());
            break;
        default:
            break;
    }
    return 1;
}

}  // namespace

namespace adapter::host {

bool presentDue() {
    // The page draws the screen at the start of its animation frames: a canvas drawn in a task
    // shows only at the next animation frame.
    return false;
}

void flipped(const SDL_Surface &screen) {
    // Set once SDL runs (it drops what is queued): the game's first flip comes before any press it
    // reads.
    static const bool stamping = (SDL_SetEventFilter(stampPress, nullptr), true);
    (void)stamping;
    meadow_screen_flipped(screen.pixels, screen.pitch, screen.w, screen.h);
#ifdef MEADOW_WEB_HOOKS
    meadow_flipped(screen.pixels);
    static const bool bySleep = meadow_yield_by_sleep() != 0;
    if (bySleep) {
        emscripten_sleep(0);
        return;
    }
#endif
    meadow_yield();
}

void pressTaken() {
#ifdef MEADOW_WEB_HOOKS
    meadow_press_read();
#endif
}

Uint32 ticks() {
    // performance.now, whole ms: the clock of the browser events' time stamps and animation
    // frames.
    return static_cast<Uint32>(emscripten_get_now());
}

int smallestChunk() {
    return 256;  // sample frames: WebAudio takes no buffer below 256
}

bool goOnWithoutSound(const char *reason) {
    std::printf("No sound in this browser: %s\n", reason);
    return true;
}

}  // namespace adapter::host
