// For the instruction counts (frame_instructions): the flip hook of FlipHook.h, and a clock that
// moves 16 ms per flip on the game's thread, as on the console. Under valgrind the real clock would
// pass fifty times as much per frame, and at a pace that depends on the machine; with this one
// every run steps the same sprites in the same frames and counts the same instructions. SDL's own
// threads keep the real clock.
#include <SDL.h>
#include <dlfcn.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "BenchSupport.h"
#include "FlipHook.h"

namespace {

constexpr Uint32 frameMs = 16;

bench::FlipObserver observer = nullptr;
Uint32 clockMs = 1000;

bool onGameThread() {
    return syscall(SYS_gettid) == getpid();
}

}  // namespace

namespace bench {

void observeFlips(FlipObserver newObserver) {
    observer = newObserver;
}

}  // namespace bench

extern "C" Uint32 SDL_GetTicks(void) {
    static const auto real = bench::realFunction<Uint32 (*)(void)>("SDL_GetTicks");
    return onGameThread() ? clockMs : real();
}

extern "C" int SDL_Flip(SDL_Surface *screen) {
    static const auto real = bench::realFunction<int (*)(SDL_Surface *)>("SDL_Flip");
    const int result = real(screen);
    if (onGameThread()) clockMs += frameMs;
    if (observer != nullptr) observer(bench::nowNs());
    return result;
}
