#include "WebPad.h"

#include <emscripten/html5.h>

#include <cctype>
#include <cstring>

#include "PadLayout.h"
#include "PadTriggers.h"

namespace webPad {

namespace {

// The pads whose triggers are read: as many as a browser lists (navigator.getGamepads()).
constexpr int maxPads = 4;
PadTriggers triggers[maxPads];  // by SDL 1.2's number of the pad

// Whether SDL's name for a pad can come from the page's `id`: SDL makes it by dropping spaces and
// shortening some makers' names ("HORI CO.,LTD." to "HORI"), so its letters come in the id in
// order, letter case aside. Both are cut to the same 64 bytes by emscripten.
bool namedFrom(const char *name, const char *id) {
    for (; *name != '\0'; ++name) {
        const int wanted = std::tolower(static_cast<unsigned char>(*name));
        while (*id != '\0' && std::tolower(static_cast<unsigned char>(*id)) != wanted) ++id;
        if (*id == '\0') return false;
        ++id;
    }
    return true;
}

}  // namespace

bool standardMapping(int index) {
    SDL_Joystick *joystick = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(index));
    if (joystick == nullptr) return false;
    const char *name = SDL_JoystickName(joystick);
    if (name == nullptr || emscripten_sample_gamepad_data() != EMSCRIPTEN_RESULT_SUCCESS) {
        return false;
    }
    // The page's pads that SDL's can be: standard when all of them are (two of a kind agree).
    bool standard = false;
    bool other = false;
    const int count = emscripten_get_num_gamepads();
    for (int k = 0; k < count; ++k) {
        EmscriptenGamepadEvent pad;
        if (emscripten_get_gamepad_status(k, &pad) != EMSCRIPTEN_RESULT_SUCCESS) continue;
        if (pad.numButtons != SDL_JoystickNumButtons(joystick) ||
            pad.numAxes != SDL_JoystickNumAxes(joystick) || !namedFrom(name, pad.id)) {
            continue;
        }
        (std::strcmp(pad.mapping, "standard") == 0 ? standard : other) = true;
    }
    return standard && !other;
}

const PadLayout &layoutOf(int index) {
    if (standardMapping(index)) return padLayouts::standardMapping;
    SDL_Joystick *joystick = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(index));
    return layoutByName(joystick != nullptr ? SDL_JoystickName(joystick) : nullptr);
}

bool translate(SDL_Event &event) {
    if (event.type == SDL_JOYBUTTONDOWN || event.type == SDL_JOYBUTTONUP) {
        const PadLayout &layout = layoutOf(event.jbutton.which);
        const Uint8 button = layout.consoleButton(event.jbutton.button);
        if (button == event.jbutton.button) return false;
        event.jbutton.button = button;
        return true;
    }
    if (event.type != SDL_JOYAXISMOTION) return false;
    const int index = event.jaxis.which;
    if (index < 0 || index >= maxPads) return false;
    return triggers[index].translate(layoutOf(index), event);
}

void forgetTriggers() {
    for (PadTriggers &pad : triggers) pad.reset();
}

}  // namespace webPad
