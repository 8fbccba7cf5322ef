#include "Pad.h"

#include <cstdlib>

#include "CompatLayer.h"

namespace {

const char *const gameControllerSetting = "SDL12COMPAT_USE_GAME_CONTROLLERS";
constexpr Uint32 sdl2GameControllerSubsystem = 0x2000;  // SDL 2's SDL_INIT_GAMECONTROLLER

// A function of the SDL 2 under the layer, as the type it is.
template <typename Function>
Function layerFunction(const char *name) {
    return reinterpret_cast<Function>(sdl2Function(name));
}

}  // namespace

void askForGameControllerOrder() {
    setenv(gameControllerSetting, "1", 0);
}

bool gameControllerOrder() {
    const char *setting = std::getenv(gameControllerSetting);
    // As the layer reads it: a number, anything else is 0.
    return onLayer() && setting != nullptr && std::atoi(setting) != 0;
}

void Pad::open() {
    SDL_JoystickEventState(SDL_ENABLE);
    joystick = SDL_JoystickOpen(0);
    holdGameControllers();
    identify();
}

void Pad::reopen() {
    // Classic SDL 1.2 forgets an open joystick when its subsystem stops, without closing it.
    if (joystick != nullptr) SDL_JoystickClose(joystick);
    joystick = nullptr;
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    // Only once the layer has closed its pads: SDL 2 closes every game controller left open when
    // that subsystem stops, and the layer would close them again.
    releaseGameControllers();
    SDL_InitSubSystem(SDL_INIT_JOYSTICK);
    if (SDL_NumJoysticks() > 0) joystick = SDL_JoystickOpen(0);
    holdGameControllers();
    identify();
}

void Pad::holdGameControllers() {
    // The layer opens its pads as SDL 2's game controllers but leaves SDL 2's game-controller
    // subsystem stopped, and that subsystem alone turns a pad's input into controller events: the
    // game would get no button or axis of any pad. Started here, once per start of the joystick
    // subsystem.
    if (holdsGameControllers || !gameControllerOrder()) return;
    const auto start = layerFunction<int (*)(Uint32)>("SDL_InitSubSystem");
    holdsGameControllers = start != nullptr && start(sdl2GameControllerSubsystem) == 0;
}

void Pad::releaseGameControllers() {
    if (!holdsGameControllers) return;
    const auto stop = layerFunction<void (*)(Uint32)>("SDL_QuitSubSystem");
    if (stop != nullptr) stop(sdl2GameControllerSubsystem);
    holdsGameControllers = false;
}

void Pad::identify() {
    triggers.reset();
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
    if (event.type == SDL_JOYAXISMOTION && event.jaxis.which == 0) {
        triggers.translate(*padLayout, event);
    }
}

Pad &gamePad() {
    static Pad pad;
    return pad;
}
