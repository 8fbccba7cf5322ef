// The browser's platform: every press comes with its browser event's own time stamp (WebHost.cpp
// puts it in the event as SDL queues it), a tap or a click is the console's L button, and a pad in
// the browser's standard mapping is read by its buttons' places (BrowserPad.h).
#include "BrowserPad.h"
#include "GameClock.h"
#include "InputEvents.h"
#include "Platform.h"

namespace platform {

void beforeSdl() {}

void afterVideoMode() {}

void openPads() {
    SDL_JoystickEventState(SDL_ENABLE);
    SDL_JoystickOpen(0);
}

void changeOfScreen() {
    // The browser's SDL reports each pad as it comes and the adapter opens it: nothing to look for.
    // The game's clock, which may trail the page's by a display frame, comes to the present, so
    // that a new screen drops every press made before it came.
    gameClock().toPresent(pageClockMs());
}

bool ownEvent(const SDL_Event &) {
    return false;
}

bool pressStamp(const SDL_Event &event, Uint32 &pressTime) {
    if (event.type != SDL_KEYDOWN && event.type != SDL_MOUSEBUTTONDOWN &&
        event.type != SDL_JOYBUTTONDOWN) {
        return false;
    }
    pressTime = event.common.timestamp;
    return true;
}

void asConsole(SDL_Event &event) {
    // Before the pointer's: a click made joystick 0's L button is the console's already.
    browserPad::translate(event);
    pointerAsButton(event);
}

}  // namespace platform
