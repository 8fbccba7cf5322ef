#include "InputEvents.h"

#include "Pad.h"

int pollInput(SDL_Event *event) {
    if (SDL_PollEvent(event) == 0) return 0;
    if (event != nullptr) gamePad().translate(*event);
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
