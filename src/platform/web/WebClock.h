#ifndef MEADOW_PLATFORM_WEB_WEBCLOCK_H
#define MEADOW_PLATFORM_WEB_WEBCLOCK_H

#include <SDL.h>

// The game's clock in the browser (SDL_GetTicks, whole ms on the page's clock, performance.now).
// The game's trial loops never sleep: on the desktop they run as many frames as they can, and the
// herd moves by the clock alone, so one frame per millisecond moves it exactly as many do. Here
// the game runs one frame for each millisecond of the page's clock, each on its own millisecond,
// back to back until it has caught up with the page; then it waits for the page's next animation
// frame, the only moment a new picture can be shown. A frame changes nothing that a faster loop
// would change, and a page costs no frames between the display's.
class WebClock {
  public:
    // The longest stall the game catches up with, ms: a page that ran later than this (hidden, or
    // stopped) goes on from the present instead of running every millisecond it missed at once.
    static constexpr Uint32 longestCatchUp = 1000;

    // The clock from `pageMs`, the page's clock now.
    explicit WebClock(Uint32 pageMs) : ms(pageMs) {}

    Uint32 now() const { return ms; }
    // After a flip: whether the game has run the millisecond that the page's clock reads, and so
    // waits for the page's next animation frame before its next frame.
    bool caughtUp(Uint32 pageMs) const { return static_cast<Sint32>(ms - pageMs) >= 0; }
    // On to the next frame's millisecond, with the page's clock as the frame starts: one
    // millisecond further, never past the page's clock. From the present instead after the page
    // was hidden (`hidden`) or stalled for longer than longestCatchUp.
    void advance(Uint32 pageMs, bool hidden);
    // From the present on: after a sleep, and at a change of screen, which no frame is timed
    // across.
    void toPresent(Uint32 pageMs) { ms = pageMs; }
    // Whether an event that the page stamped at `stamp` (page's clock, ms) has happened by the
    // game's clock: a frame takes only an event from its own millisecond or before.
    bool reached(Uint32 stamp) const { return static_cast<Sint32>(ms - stamp) >= 0; }

  private:
    Uint32 ms;  // the game's millisecond, on the page's clock
};

// The page's clock now (performance.now, whole ms), and the game's one clock on it (WebHost.cpp).
Uint32 pageClockMs();
WebClock &webClock();

#endif
