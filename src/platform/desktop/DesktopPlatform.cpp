// The desktop's platform: classic SDL 1.2 or SDL 1.2's compatibility layer over SDL 2, on X or on
// the console. Its pad is joystick 0 in the layout its name or the layer tells (Pad.h); on the
// layer a key press is timed by the X server's stamp of it (XServerStamps.h).
#include "Pad.h"
#include "Platform.h"
#include "XServerEnd.h"
#include "XServerStamps.h"

namespace platform {

void beforeSdl() {
    askForGameControllerOrder();
}

void afterVideoMode() {
    // Under X, once SDL has opened its display: the game ends with it.
    endWithXServer();
    // Once the window is there: its X events stamp the key presses.
    xServerStamps().listen();
}

void openPads() {
    gamePad().open();
}

void changeOfScreen() {
    gamePad().reopen();
}

bool ownEvent(const SDL_Event &event) {
    return xServerStamps().note(event);
}

bool pressStamp(const SDL_Event &event, Uint32 &pressTime) {
    // Only a key press has a stamp: a pad's button or trigger, for one, is read now.
    return xServerStamps().stampOf(event, pressTime);
}

void asConsole(SDL_Event &event) {
    gamePad().translate(event);
}

}  // namespace platform
