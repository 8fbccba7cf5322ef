#ifndef MEADOW_PLATFORM_DESKTOP_PAD_H
#define MEADOW_PLATFORM_DESKTOP_PAD_H

#include <SDL.h>

#include "PadLayout.h"
#include "PadTriggers.h"

// The pad the game reads, joystick 0, with its buttons and triggers turned into the console's.
// SDL 1.2 lists its pads when its joystick subsystem starts, so the pad is opened again at every
// change of screen: a pad plugged in while the game runs plays from the next screen on, and one
// pulled out leaves the keyboard.
class Pad {
  public:
    // Joystick events on and joystick 0 opened; neither result matters, as without a pad the
    // keyboard gives every action. The layout is then looked up.
    void open();
    // The joystick subsystem stopped and started again, which lists the pads plugged in now, and
    // joystick 0 opened when there is one. Not for a trial's frames: it takes milliseconds.
    void reopen();
    // A button or trigger event of this pad as the console's button, in place; any other event,
    // and every event when no pad is open, stays as it is.
    void translate(SDL_Event &event);
    const PadLayout &layout() const { return *padLayout; }

  private:
    void identify();
    // SDL 2's game-controller subsystem under the layer, started and stopped with the pads.
    void holdGameControllers();
    void releaseGameControllers();

    SDL_Joystick *joystick = nullptr;  // SDL's; closed only to open the pads again
    const PadLayout *padLayout = &padLayouts::own;
    PadTriggers triggers;
    bool holdsGameControllers = false;  // one start of SDL 2's game-controller subsystem
};

// The game's one pad.
Pad &gamePad();

// SDL 1.2 over SDL 2 (libsdl1.2-compat, which calls itself 1.2.50 and up) gives pads in SDL 2's
// game-controller order when SDL12COMPAT_USE_GAME_CONTROLLERS is a number other than 0 as its
// joystick subsystem starts. The game asks for it before SDL_Init, unless the player has set it.
void askForGameControllerOrder();
bool gameControllerOrder();

#endif
