/*
 * Records each SDL_FreeSurface call in the open log, if there is one, before passing it on to SDL.
 */
#include "FreeSurfaceLog.h"

#include <dlfcn.h>

#include <algorithm>

FreeSurfaceLog *FreeSurfaceLog::open = nullptr;

FreeSurfaceLog::FreeSurfaceLog() {
    open = this;
}

FreeSurfaceLog::~FreeSurfaceLog() {
    open = nullptr;
}

int FreeSurfaceLog::timesFreed(const SDL_Surface *surface) const {
    return static_cast<int>(std::count(surfaces.begin(), surfaces.end(), surface));
}

extern "C" void SDL_FreeSurface(SDL_Surface *surface) {
    using FreeFunction = void (*)(SDL_Surface *);
    // RTLD_NEXT finds the definition after this one, where a plain call would recurse.
    static FreeFunction real = reinterpret_cast<FreeFunction>(dlsym(RTLD_NEXT, "SDL_FreeSurface"));
    if (FreeSurfaceLog::open != nullptr) FreeSurfaceLog::open->record(surface);
    real(surface);
}
