#ifndef MEADOW_DISPLAY_SHOWNFRAME_H
#define MEADOW_DISPLAY_SHOWNFRAME_H

#include <SDL.h>

// A picture on the screen: which frame it came from and when it got there.
struct ShownFrame {
    Uint32 frame;  // the frame's number (ScreenPresenter counts them from 1)
    Uint32 at;     // clock reading (SDL_GetTicks, ms) at which the screen showed it
};

// Hands frame `frame`'s picture to the screen with SDL_Flip and tells what the screen shows
// afterwards. On the desktop that is this frame as the flip returns; where the platform shows
// pictures on a pace of its own it may still be an earlier one.
ShownFrame showFrame(SDL_Surface *screen, Uint32 frame);

// The display's refresh interval in ms where a picture costs enough to be worth pacing, or 0 to
// show every frame.
double displayInterval();

#endif
