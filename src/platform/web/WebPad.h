#ifndef MEADOW_PLATFORM_WEB_WEBPAD_H
#define MEADOW_PLATFORM_WEB_WEBPAD_H

#include <SDL.h>

#include "PadLayout.h"

// Pads in the browser. SDL 2 gives a pad's buttons and axes in the order of the page's Gamepad
// object (navigator.getGamepads()), whatever the browser's mapping of it. In the W3C "standard"
// mapping that order is by place (PadLayout.h's padLayouts::standardMapping), its triggers are
// buttons, and each button becomes the console's that sits there. A pad the browser does not map
// (mapping "") comes in the order the system numbers it, on Linux by kernel codes as classic SDL
// 1.2 gives it: it is read as the desktop reads it there, by its name (layoutByName), its analogue
// triggers as buttons; a name that tells no layout keeps its own numbers, as a pad numbered like
// the console.
namespace webPad {

// Whether SDL 2's joystick at device index `index` is a pad the browser maps in the standard
// layout. SDL 2 keeps no mapping: the page's pads are asked which of them SDL's can be.
bool standardMapping(int index);

// The layout the pad at device index `index` is read in.
const PadLayout &layoutOf(int index);

// A button or axis event of a pad as the console's button, in place: its buttons by its layout,
// a trigger pulled or let go as its button's press or release. Any other event stays as it is.
// True when it changed the event.
bool translate(SDL_Event &event);

// Every pad's triggers let go, for the pads as they are now: at a change of screen.
void forgetTriggers();

}  // namespace webPad

#endif
