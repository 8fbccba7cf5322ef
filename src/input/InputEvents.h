#ifndef MEADOW_INPUT_INPUTEVENTS_H
#define MEADOW_INPUT_INPUTEVENTS_H

#include <SDL.h>

// The game's events: SDL's, with what a platform's own input stands for on the console.

// The console's L shoulder button (joystick 0), which a tap or a click stands for in the browser:
// it reacts in a trial and leaves a splash screen, as the button does on the console.
constexpr Uint8 pointerButton = 10;

// SDL_PollEvent for the game, which takes every event through here: the platform's own events
// (Platform.h) are read and never handed out, and every other event comes as the console's: a
// known pad's buttons and triggers as the console's buttons, in the browser a tap or a click (the
// left mouse button to SDL) as pointerButton.
int pollInput(SDL_Event *event);

// The clock reading (SDL_GetTicks, ms) at which the press that pollInput handed out last was made:
// the platform's stamp of it where it has one (the browser event's own time stamp; on the desktop
// the X server's stamp of a key), otherwise a reading now, to be taken as the press is polled.
Uint32 lastPressTime();

// A press (`down`) or release of button `button` of joystick `which`, as SDL gives one.
SDL_Event joyButtonEvent(Uint8 which, Uint8 button, bool down);

// Makes a press or release of the left mouse button pointerButton's on joystick 0, in place;
// leaves any other event alone. True when it changed the event.
bool pointerAsButton(SDL_Event &event);

#endif
