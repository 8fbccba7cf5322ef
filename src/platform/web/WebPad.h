#ifndef MEADOW_PLATFORM_WEB_WEBPAD_H
#define MEADOW_PLATFORM_WEB_WEBPAD_H

#include <SDL.h>

// Pads in the browser. SDL 2 gives a pad's buttons in the order of the page's Gamepad object
// (navigator.getGamepads()), whatever the browser's mapping of it. In the W3C "standard" mapping
// that order is by place (PadLayout.h's padLayouts::standardMapping), and each button becomes the
// console's that sits there; a pad the browser does not map (mapping "") keeps its own numbers, as
// a pad numbered like the console.
namespace webPad {

// Whether SDL 2's joystick at device index `index` is a pad the browser maps in the standard
// layout. SDL 2 keeps no mapping: the page's pads are asked which of them SDL's can be.
bool standardMapping(int index);

// A button event of a pad in the standard mapping as the console's button, in place; any other
// event, and a pad in another mapping, stays as it is. True when it changed the event.
bool translate(SDL_Event &event);

}  // namespace webPad

#endif
