#include "WebClock.h"

void WebClock::advance(Uint32 pageMs, bool hidden) {
    const Uint32 behind = pageMs - ms;
    if (static_cast<Sint32>(behind) <= 0) return;  // the page's clock has not moved on
    if (hidden || behind > longestCatchUp) {
        ms = pageMs;
        return;
    }
    ++ms;
}
