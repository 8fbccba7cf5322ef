#ifndef MEADOW_PLATFORM_DESKTOP_XSERVERSTAMPS_H
#define MEADOW_PLATFORM_DESKTOP_XSERVERSTAMPS_H

#include <SDL.h>

// A key press's time as the X server stamped it, on the game's clock. SDL 1.2 over SDL 2 hands
// the game every X event as a window-manager event when asked, each just before the SDL event it
// makes; the server stamps a key press as it takes it, where the game reads the press only at its
// next poll, after the picture under way has been scaled and shown (a few ms in a 4x window).
// Classic SDL 1.2 hands out no key's X event and other window systems none at all: there a press
// is timed as it is taken.
class XServerStamps {
  public:
    // Asks SDL for window-manager events, on the layer only (classic SDL 1.2 would queue the X
    // events it does not handle itself, to no use), and keeps only those of key presses: SDL's
    // event filter is the game's from then on.
    void listen();
    // For a window-manager event: keeps the time of an X key press in it, and returns true, as
    // the game drops every such event. False for any other event.
    bool note(const SDL_Event &event);
    // For the event the game takes after the window-manager events: true, with the time of its X
    // event on the game's clock (SDL_GetTicks, ms), when it is the key press that the last of them
    // stamped. A stamp stands for the very next event alone.
    bool stampOf(const SDL_Event &event, Uint32 &pressTime);

    // Oldest press a stamp may tell of, ms: older than any wait in the queue, so that a server
    // whose clock is not this machine's (a remote display) cannot stamp a press.
    static constexpr Uint32 oldestStamp = 10000;

  private:
    bool held = false;  // a stamp not taken yet
    Uint32 stamp = 0;   // on the game's clock, ms
};

// The game's one set of stamps.
XServerStamps &xServerStamps();

// The X server's clock now, ms: a local server stamps its events with CLOCK_MONOTONIC in whole
// milliseconds. A link seam: alone in XServerClock.cpp, so that a test can define its own.
Uint32 xServerClockMs();

#endif
