// The browser's part of SDL 1.2 on SDL 2: the screen shown once per display frame, the browser
// given its turn at every flip, WebAudio's smallest chunk, sound left out where the browser has
// none. Built with MEADOW_WEB_HOOKS, for the tests and the benchmark only, it also hands out each
// flip's pixels and each press's reading, and yields in the other ways they compare.
#include <emscripten.h>

#include <cstdio>

#include "Sdl12Platform.h"

// The page's side of these is in page/platform.js, of the hooks in page/hooks.js.
// clang-format off

// True once per browser frame: a flip shows the screen then, and not in the hundreds of flips
// between, which no display would show.
EM_JS(int, meadow_present_due, (), { return Module.meadowPresentDue(); });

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

namespace sdl12::platform {

bool presentDue() {
    return meadow_present_due() != 0;
}

void flipped([[maybe_unused]] const SDL_Surface &screen) {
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

int smallestChunk() {
    return 256;  // sample frames: WebAudio takes no buffer below 256
}

bool goOnWithoutSound(const char *reason) {
    std::printf("No sound in this browser: %s\n", reason);
    return true;
}

}  // namespace sdl12::platform
