#include "ScreenPresenter.h"

#include <algorithm>
#include <cmath>

#include "Platform.h"
#include "StepTimer.h"

ScreenPresenter::ScreenPresenter(double intervalMs)
    : intervalUs(intervalMs > 0 ? static_cast<Uint32>(std::lround(intervalMs * 1000)) : 0) {}

Uint32 ScreenPresenter::present(SDL_Surface *screen) {
    ++frames;
    const Uint32 now = SDL_GetTicks();
    if (intervalUs != 0 && anyShown) {
        // From the start of the last flip, so that a slow flip does not slow the pace.
        const Uint64 sinceDueUs = Uint64{elapsedMs(now, lastFlipStart)} * 1000 + carryUs;
        if (sinceDueUs < intervalUs) return frames;
        // A late picture moves the next one no later, but a long stall does not bring a burst.
        carryUs = static_cast<Uint32>(std::min<Uint64>(sinceDueUs - intervalUs, intervalUs / 2));
    }
    lastFlipStart = now;
    shown = platform::showFrame(screen, frames);
    anyShown = true;
    return frames;
}
