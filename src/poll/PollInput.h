#ifndef MEADOW_POLL_POLLINPUT_H
#define MEADOW_POLL_POLLINPUT_H

#include <SDL.h>

// SDL_PollEvent for the game, which takes every event through here: the platform's own events
// (Platform.h) are read and never handed out, and every other event comes as the console's: a
// known pad's buttons and triggers as the console's buttons, in the browser a tap or a click (the
// left mouse button to SDL) as the console's L button.
int pollInput(SDL_Event *event);

// The clock reading (SDL_GetTicks, ms) at which the press that pollInput handed out last was made:
// the platform's stamp of it where it has one (the browser event's own time stamp; on the desktop
// the X server's stamp of a key), otherwise a reading now, to be taken as the press is polled.
Uint32 lastPressTime();

#endif
