#ifndef MEADOW_INPUT_PADLAYOUT_H
#define MEADOW_INPUT_PADLAYOUT_H

#include <SDL.h>

// How a pad numbers its buttons, and the console's button each one stands for: a pad's buttons act
// by where they sit, and the game reads them as the console's (9 quits, 10 and 11 react).

// The console's buttons by number. The game gives an action to Select, L and R only; every other
// button still leaves the instructions, score and credits screens.
namespace console {
constexpr Uint8 up = 0;  // the stick's eight directions are 0 to 7, clockwise from up
constexpr Uint8 left = 2;
constexpr Uint8 down = 4;
constexpr Uint8 right = 6;
constexpr Uint8 start = 8;
constexpr Uint8 select = 9;
constexpr Uint8 l = 10;
constexpr Uint8 r = 11;
constexpr Uint8 stickClick = 18;
}  // namespace console

// An analogue trigger that comes as an axis: pulled past half its travel it presses `button`, let
// back to a quarter it releases it, so that a trigger held near the middle presses once.
struct TriggerAxis {
    Uint8 axis;
    Uint8 button;  // the console's
    Sint16 rest;   // the axis at rest
    Sint16 full;   // the axis pulled all the way
};

struct PadLayout {
    const char *name;      // for messages
    const Uint8 *buttons;  // the console's button for each of the pad's; null: the pad's own
    int buttonCount;       // of `buttons`; a known pad's further buttons are the console's Start
    const TriggerAxis *triggers;
    int triggerCount;

    // The console's button for the pad's `button`.
    Uint8 consoleButton(Uint8 button) const;
};

namespace padLayouts {
// A pad numbered as the console is, or whose layout nothing tells: its own numbers.
extern const PadLayout own;
// Linux's numbering by kernel codes, which classic SDL 1.2 keeps, for xpad's pads (Xbox and
// Xbox-style: A 0, B 1, X 2, Y 3, LB 4, RB 5, Back 6, Start 7, Guide 8, stick clicks 9 and 10,
// triggers as axes 2 and 5) and for Sony's (hid-playstation and hid-sony: Cross 0, Circle 1,
// Triangle 2, Square 3, L1 4, R1 5, L2 6, R2 7, Create or Share or Select 8, Options or Start 9,
// PS 10, stick clicks 11 and 12, a PlayStation 3 pad's D-pad 13 to 16).
extern const PadLayout kernelXbox;
extern const PadLayout kernelPlayStation;
// SDL 2's game-controller order, in which SDL 1.2 over SDL 2 gives every pad whose layout SDL 2
// knows when SDL12COMPAT_USE_GAME_CONTROLLERS is set: A 0, B 1, X 2, Y 3, Back 4, Guide 5, Start
// 6, stick clicks 7 and 8, LB 9, RB 10, D-pad 11 to 14, triggers as axes 4 and 5.
extern const PadLayout gameController;
// The W3C Gamepad "standard" mapping, in which a browser gives a pad it knows: buttons by their
// places (face buttons 0 to 3, shoulders 4 and 5, triggers 6 and 7 as buttons with a value
// besides, Back 8, Start 9, stick clicks 10 and 11, D-pad 12 to 15 up, down, left, right, centre
// 16); a button past them (a touchpad's click) is the console's Start.
extern const PadLayout standardMapping;
}  // namespace padLayouts

// The layout of a pad by its name as SDL gives it (null: none), when the pads do not come in the
// game-controller order.
const PadLayout &layoutByName(const char *name);

#endif
