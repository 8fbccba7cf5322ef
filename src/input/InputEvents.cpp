#include "InputEvents.h"

#ifdef MEADOW_BROWSER_PAD
#include "BrowserPad.h"
#else
#include "Pad.h"
#endif

#ifdef MEADOW_STAMPED_PRESSES
namespace {

Uint32 pressStamp = 0;  // of the last press handed out, ms

}  // namespace
#endif

int pollInput(SDL_Event *event) {
    if (SDL_PollEvent(event) == 0) return 0;
#ifdef MEADOW_STAMPED_PRESSES
    // Before the pad's and the pointer's events become the console's, which come without a stamp.
    if (event != nullptr && (event->type == SDL_KEYDOWN || event->type == SDL_MOUSEBUTTONDOWN ||
                             event->type == SDL_JOYBUTTONDOWN)) {
        pressStamp = event->common.timestamp;
    }
#endif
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

Uint32 lastPressTime() {
#ifdef MEADOW_STAMPED_PRESSES
    return pressStamp;
#else
    return SDL_GetTicks();
#endif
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
