#ifndef MEADOW_INPUT_INPUTEVENTS_H
#define MEADOW_INPUT_INPUTEVENTS_H

#include <SDL.h>

// The game's events: SDL's, with what a platform's own input stands for on the console.

// The console's L shoulder button (joystick 0), which a tap or a click stands for in the browser:
// it reacts in a trial and leaves a splash screen, as the button does on the console.
constexpr Uint8 pointerButton = 10;

// SDL_PollEvent for the game, which takes every event through here. A known pad's buttons and
// triggers come as the console's buttons (Pad.h). In the browser's build
// (MEADOW_POINTER_AS_BUTTON) the left mouse button, which a click and a tap both are to SDL, comes
// as pointerButton, and a pad's buttons come as the console's by their places (BrowserPad.h);
// elsewhere every event comes as SDL gives it (the desktop's game ignores the mouse in a trial).
int pollInput(SDL_Event *event);

// The clock reading (SDL_GetTicks, ms) at which the press that pollInput handed out last was made.
// In the browser's build (MEADOW_STAMPED_PRESSES) that is the browser event's own time stamp, which
// the platform gives the press on the game's clock as SDL queues it. On the desktop a key press
// that came with the X server's stamp (ServerStamps.h) is timed by it; any other press by a reading
// now, to be taken as the press is polled.
Uint32 lastPressTime();

// Makes a press or release of the left mouse button pointerButton's on joystick 0, in place;
// leaves any other event alone. True when it changed the event.
bool pointerAsButton(SDL_Event &event);

#endif
