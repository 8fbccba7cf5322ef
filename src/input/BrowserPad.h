#ifndef MEADOW_INPUT_BROWSERPAD_H
#define MEADOW_INPUT_BROWSERPAD_H

#include <SDL.h>

// Pads in the browser. SDL 2 gives a pad's buttons in the order of the page's Gamepad object
// (navigator.getGamepads()), whatever the browser's mapping of it. In the W3C "standard" mapping
// that order is by place, and each button becomes the console's that sits there; a pad the
// browser does not map (mapping "") keeps its own numbers, as a pad numbered like the console.
namespace browserPad {

// The standard mapping's 17 buttons in order, as the console's (PadLayout.h's `console`): face
// buttons 0 to 3, shoulders 4 and 5, triggers 6 and 7 (buttons there, with a value besides), Back
// 8, Start 9, stick clicks 10 and 11, D-pad 12 to 15 (up, down, left, right), centre 16.
constexpr int standardButtonCount = 17;
extern const Uint8 standardButtons[standardButtonCount];

// The console's button for button `button` of a pad in the standard mapping; a button past the
// standard's (a touchpad's click) is the console's Start.
Uint8 standardButton(Uint8 button);

// Whether SDL 2's joystick at device index `index` is a pad the browser maps in the standard
// layout. SDL 2 keeps no mapping: the page's pads are asked which of them SDL's can be.
bool standardMapping(int index);

// A button event of a pad in the standard mapping as the console's button, in place; any other
// event, and a pad in another mapping, stays as it is. True when it changed the event.
bool translate(SDL_Event &event);

}  // namespace browserPad

#endif
