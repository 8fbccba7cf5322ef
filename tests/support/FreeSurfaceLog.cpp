/*
 * Lets a test see which surfaces the game's thread frees, by passing each such call to a watcher
 * before the real free.
 */
#include "FreeSurfaceLog.h"

#include <algorithm>
#include <atomic>

#include "GameThread.h"
#include "RealFunction.h"

namespace {

std::atomic<FreeSurfaceWatcher> watcher{nullptr};

}  // namespace

void watchFreedSurfaces(FreeSurfaceWatcher newWatcher) {
    watcher.store(newWatcher);
}

extern "C" void SDL_FreeSurface(SDL_Surface *surface) {
    static const auto real = realFunction<decltype(&SDL_FreeSurface)>("SDL_FreeSurface");
    const FreeSurfaceWatcher watching = watcher.load();
    // The watcher runs first, while the surface can still be read.
    if (watching != nullptr && onGameThread()) watching(surface);
    real(surface);
}

FreeSurfaceLog *FreeSurfaceLog::open = nullptr;

FreeSurfaceLog::FreeSurfaceLog() {
    // The watcher is a plain function pointer without an object, so record finds the log through
    // open, which must be set first.
    open = this;
    watchFreedSurfaces(record);
}

FreeSurfaceLog::~FreeSurfaceLog() {
    watchFreedSurfaces(nullptr);
    open = nullptr;
}

int FreeSurfaceLog::timesFreed(const SDL_Surface *surface) const {
    return static_cast<int>(std::count(surfaces.begin(), surfaces.end(), surface));
}

void FreeSurfaceLog::record(SDL_Surface *surface) {
    open->surfaces.push_back(surface);
}
