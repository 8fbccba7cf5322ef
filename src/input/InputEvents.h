#ifndef MEADOW_INPUT_INPUTEVENTS_H
#define MEADOW_INPUT_INPUTEVENTS_H

#include <SDL.h>

// The platforms' input as the console's: the events a pad's buttons and triggers, or a tap, become.
// The game takes its events through pollInput (src/poll), which hands them to the platform.

// The console's L shoulder button (joystick 0), which a tap or a click stands for in the browser:
// it reacts in a trial and leaves a splash screen, as the button does on the console.
constexpr Uint8 pointerButton = 10;

// A press (`down`) or release of button `button` of joystick `which`, as SDL gives one.
SDL_Event joyButtonEvent(Uint8 which, Uint8 button, bool down);

// Makes a press or release of the left mouse button pointerButton's on joystick 0, in place;
// leaves any other event alone. True when it changed the event.
bool pointerAsButton(SDL_Event &event);

#endif
