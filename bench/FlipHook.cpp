#include "FlipHook.h"

#include <SDL.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

#include "BenchSupport.h"

namespace {

using FlipFunction = int (*)(SDL_Surface *);

bench::FlipObserver observer = nullptr;

FlipFunction realFlip() {
    static const FlipFunction real = [] {
        auto found = reinterpret_cast<FlipFunction>(dlsym(RTLD_NEXT, "SDL_Flip"));
        if (found == nullptr) {
            std::printf("SDL_Flip not found: %s\n", dlerror());
            std::exit(1);
        }
        return found;
    }();
    return real;
}

}  // namespace

namespace bench {

void observeFlips(FlipObserver newObserver) {
    observer = newObserver;
}

}  // namespace bench

// Takes the place of SDL's for the whole program, the game's own calls included.
extern "C" int SDL_Flip(SDL_Surface *screen) {
    const int result = realFlip()(screen);
    if (observer != nullptr) observer(bench::nowNs());
    return result;
}
