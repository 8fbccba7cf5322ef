#ifndef MEADOW_SPRITE_STEPTIMER_H
#define MEADOW_SPRITE_STEPTIMER_H

#include <SDL.h>

// Milliseconds from `since` to `now` on the 32-bit clock: the unsigned difference, right across
// the clock's wrap after 49 days.
inline Uint32 elapsedMs(Uint32 now, Uint32 since) {
    return static_cast<Uint32>(now - since);
}

// The engine's one timing rule: strictly more than `interval` ms since `since`.
inline bool intervalPassed(Uint32 now, Uint32 since, Uint32 interval) {
    return elapsedMs(now, since) > interval;
}

// A sprite's movement, animation or acceleration timer: an interval of 0 stops it; otherwise it is
// due when the interval has passed since `lastStep`, which then restarts from `now`. At most one
// step per call and no catching up after a long gap.
inline bool stepDue(Uint32 interval, Uint32 &lastStep, Uint32 now) {
    if (interval == 0 || !intervalPassed(now, lastStep, interval)) return false;
    lastStep = now;
    return true;
}

#endif
