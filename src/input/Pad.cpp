/*
 * Turns joystick 0's events into the console's button events. Opening or reopening the pad ends in
 * identify, which picks the layout that translate then works from. Button numbers are swapped in
 * place, while a trigger's axis motion becomes a press or release only when it crosses a
 * threshold. gamePad hands every caller the same Pad, so layout and trigger state are shared.
 */
#include "Pad.h"

#include <cstdlib>

namespace {

const char *const gameControllerSetting = "SDL12COMPAT_USE_GAME_CONTROLLERS";
constexpr Uint8 firstLayerPatch = 50;  // SDL 1.2 over SDL 2 numbers itself 1.2.50 and up

}  // namespace

void askForGameControllerOrder() {
    // The final 0 keeps a value already in the environment, so a user's own setting wins.
    setenv(gameControllerSetting, "1", 0);
}

bool gameControllerOrder() {
    const SDL_version *linked = SDL_Linked_Version();
    const char *setting = std::getenv(gameControllerSetting);
    // As the layer reads it: a number, anything else is 0.
    return linked != nullptr && linked->patch >= firstLayerPatch && setting != nullptr &&
           std::atoi(setting) != 0;
}

void Pad::open() {
    SDL_JoystickEventState(SDL_ENABLE);
    joystick = SDL_JoystickOpen(0);
    identify();
}

void Pad::reopen() {
    // Classic SDL 1.2 forgets an open joystick when its subsystem stops, without closing it.
    if (joystick != nullptr) SDL_JoystickClose(joystick);
    joystick = nullptr;
    // SDL 1.2 lists the devices when the subsystem starts, so a pad plugged in since then needs
    // this restart to be found.
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    SDL_InitSubSystem(SDL_INIT_JOYSTICK);
    if (SDL_NumJoysticks() > 0) joystick = SDL_JoystickOpen(0);
    identify();
}

void Pad::identify() {
    // A pull left over from the previous pad would swallow the first press on this one.
    for (bool &trigger : pulled) trigger = false;
    if (joystick == nullptr) {
        padLayout = &padLayouts::own;
    } else if (gameControllerOrder()) {
        padLayout = &padLayouts::gameController;
    } else {
        padLayout = &layoutByName(SDL_JoystickName(0));
    }
}

void Pad::translate(SDL_Event &event) {
    if (joystick == nullptr) return;
    if (event.type == SDL_JOYBUTTONDOWN || event.type == SDL_JOYBUTTONUP) {
        if (event.jbutton.which == 0) {
            event.jbutton.button = padLayout->consoleButton(event.jbutton.button);
        }
        return;
    }
    if (event.type != SDL_JOYAXISMOTION || event.jaxis.which != 0) return;
    for (int k = 0; k < padLayout->triggerCount && k < maxTriggers; ++k) {
        const TriggerAxis &trigger = padLayout->triggers[k];
        if (trigger.axis != event.jaxis.axis) continue;
        // With rest -32768 and full 32767 the travel is 65535: a value of 0 has moved 32768 and
        // presses, and the release waits for -16385 or lower.
        const long travel = static_cast<long>(trigger.full) - trigger.rest;
        const long moved = static_cast<long>(event.jaxis.value) - trigger.rest;
        // Past half the travel presses, back to a quarter releases: one press a pull.
        bool press;
        if (!pulled[k] && 2 * moved > travel) {
            press = true;
        } else if (pulled[k] && 4 * moved < travel) {
            press = false;
        } else {
            return;
        }
        pulled[k] = press;
        // Kept aside because the memset wipes the event.
        const Uint8 which = event.jaxis.which;
        SDL_memset(&event, 0, sizeof event);
        event.type = press ? SDL_JOYBUTTONDOWN : SDL_JOYBUTTONUP;
        event.jbutton.which = which;
        event.jbutton.button = trigger.button;
        event.jbutton.state = press ? SDL_PRESSED : SDL_RELEASED;
        return;
    }
}

Pad &gamePad() {
    static Pad pad;
    return pad;
}
