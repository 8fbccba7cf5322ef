#ifndef MEADOW_PLATFORM_SHOWNFRAME_H
#define MEADOW_PLATFORM_SHOWNFRAME_H

#include <SDL.h>

// A picture on the screen: which frame it came from and when it got there.
struct ShownFrame {
    Uint32 frame;  // the frame's number (ScreenPresenter counts them from 1)
    Uint32 at;     // clock reading (SDL_GetTicks, ms) at which the screen showed it
};

#endif
