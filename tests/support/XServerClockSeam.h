#ifndef MEADOW_TESTS_SUPPORT_XSERVERCLOCKSEAM_H
#define MEADOW_TESTS_SUPPORT_XSERVERCLOCKSEAM_H

// A program linked with XServerClockSeam.cpp has an X server whose clock runs with the game's
// (SDL_GetTicks), `ahead` ms ahead of it, so that a test stamps a key press at a time of the
// game's clock (Events.h's xKeyPress). Each test starts with it 0.
#include <SDL.h>

namespace xServerClockSeam {

extern Uint32 ahead;  // ms, added in the server clock's 32-bit arithmetic

// The server's clock at `gameTicks` on the game's.
inline Uint32 at(Uint32 gameTicks) {
    return gameTicks + ahead;
}

}  // namespace xServerClockSeam

#endif
