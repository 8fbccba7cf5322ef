#include "InputEvents.h"

#ifdef MEADOW_BROWSER_PAD
#include "BrowserPad.h"
#else
#include "Pad.h"
#endif

int pollInput(SDL_Event *event) {
    if (SDL_PollEvent(event) == 0) return 0;
#ifdef MEADOW_BROWSER_PAD
    // Before the pointer's: a click made joystick 0's L button is the console's already.
    if (event != nullptr) browserPad::translate(*event);
#else
    if (event != nullptr) gamePad().translate(*event);
#endif
#ifdef MEADOW_POINTER_AS_BUTTON
    if (event != nullptr) pointerAsButton(*event);
#endif
    return 1;
}

bool pointerAsButton(SDL_Event &event) {
    const bool down = event.type == SDL_MOUSEBUTTONDOWN;
    if ((!down && event.type != SDL_MOUSEBUTTONUP) || event.button.button != SDL_BUTTON_LEFT) {
        return false;
    }
    SDL_Event button;
    SDL_memset(&button, 0, sizeof button);
    button.type = down ? SDL_JOYBUTTONDOWN : SDL_JOYBUTTONUP;
    button.jbutton.which = 0;
    button.jbutton.button = pointerButton;
    button.jbutton.state = down ? SDL_PRESSED : SDL_RELEASED;
    event = button;
    return true;
}
