/*
 * Builds joystick button events from nothing, so that a left click arrives in the same form as a
 * pad's button.
 */
#include "InputEvents.h"

SDL_Event joyButtonEvent(Uint8 which, Uint8 button, bool down) {
    SDL_Event event;
    SDL_memset(&event, 0, sizeof event);
    event.type = down ? SDL_JOYBUTTONDOWN : SDL_JOYBUTTONUP;
    event.jbutton.which = which;
    event.jbutton.button = button;
    event.jbutton.state = down ? SDL_PRESSED : SDL_RELEASED;
    return event;
}

bool pointerAsButton(SDL_Event &event) {
    const bool down = event.type == SDL_MOUSEBUTTONDOWN;
    if ((!down && event.type != SDL_MOUSEBUTTONUP) || event.button.button != SDL_BUTTON_LEFT) {
        return false;
    }
    // `down` was read earlier because this overwrites the event it came from.
    event = joyButtonEvent(0, pointerButton, down);
    return true;
}
