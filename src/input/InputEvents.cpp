#include "InputEvents.h"

#ifdef MEADOW_BROWSER_PAD
#include "BrowserPad.h"
#else
#include "Pad.h"
#include "ServerStamps.h"
#endif

namespace {

Uint32 pressStamp = 0;  // of the last press handed out, ms
bool pressStamped = false;

}  // namespace

int pollInput(SDL_Event *event) {
#ifdef MEADOW_STAMPED_PRESSES
    if (SDL_PollEvent(event) == 0) return 0;
    // Before the pad's and the pointer's events become the console's, which come without a stamp.
    if (event != nullptr && (event->type == SDL_KEYDOWN || event->type == SDL_MOUSEBUTTONDOWN ||
                             event->type == SDL_JOYBUTTONDOWN)) {
        pressStamp = event->common.timestamp;
        pressStamped = true;
    }
#else
    if (event == nullptr) return SDL_PollEvent(nullptr);
    // The X server's events only stamp the key presses after them: the game never sees one, and
    // still takes one event of its own a poll.
    do {
        if (SDL_PollEvent(event) == 0) return 0;
    } while (serverStamps().note(*event));
    // Only a key press has a stamp: a pad's button or trigger, for one, is read now.
    pressStamped = serverStamps().stampOf(*event, pressStamp);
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
    return pressStamped ? pressStamp : SDL_GetTicks();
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
