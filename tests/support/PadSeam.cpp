#include "PadSeam.h"

#include <cstring>
#include <string>

#include "RealFunction.h"

namespace {

bool plugged = false;
std::string padName;
SDL_version linked = {1, 2, padSeam::classicPatch};
// Only its address counts: the game hands it back to SDL_JoystickClose alone.
char padObject;
SDL_Joystick *const pad = reinterpret_cast<SDL_Joystick *>(&padObject);

}  // namespace

namespace padSeam {

void plugIn(const char *name, Uint8 patch) {
    plugged = true;
    padName = name;
    linked.patch = patch;
}

void unplug() {
    plugged = false;
    linked.patch = classicPatch;
}

}  // namespace padSeam

extern "C" int SDL_NumJoysticks() {
    static const auto real = realFunction<decltype(&SDL_NumJoysticks)>("SDL_NumJoysticks");
    return plugged ? 1 : real();
}

extern "C" SDL_Joystick *SDL_JoystickOpen(int index) {
    static const auto real = realFunction<decltype(&SDL_JoystickOpen)>("SDL_JoystickOpen");
    if (!plugged) return real(index);
    return index == 0 ? pad : nullptr;
}

extern "C" const char *SDL_JoystickName(int index) {
    static const auto real = realFunction<decltype(&SDL_JoystickName)>("SDL_JoystickName");
    if (!plugged) return real(index);
    return index == 0 ? padName.c_str() : nullptr;
}

extern "C" void SDL_JoystickClose(SDL_Joystick *joystick) {
    static const auto real = realFunction<decltype(&SDL_JoystickClose)>("SDL_JoystickClose");
    if (joystick != pad) real(joystick);
}

extern "C" const SDL_version *SDL_Linked_Version() {
    return &linked;
}

// The layer a test plays is only a version number: the SDL 2 in this process, if any, came with a
// library of classic SDL 1.2's (fluidsynth, through SDL_mixer), and the game must not start its
// game controllers, which on an ARM core under qemu stops the test at an illegal instruction.
extern "C" void *dlopen(const char *file, int mode) {
    static const auto real = realFunction<decltype(&dlopen)>("dlopen");
    if (file != nullptr && (mode & RTLD_NOLOAD) != 0 &&
        std::strcmp(file, "libSDL2-2.0.so.0") == 0) {
        return nullptr;
    }
    return real(file, mode);
}
