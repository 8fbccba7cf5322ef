#ifndef MEADOW_TESTS_SUPPORT_PADSEAM_H
#define MEADOW_TESTS_SUPPORT_PADSEAM_H

// A program linked with PadSeam.cpp has a pad that its test plugs in: SDL_NumJoysticks,
// SDL_JoystickOpen, SDL_JoystickName and SDL_JoystickClose answer for it as joystick 0, and
// SDL_Linked_Version tells the SDL 1.2 that the test says the game runs on. No SDL 2 is found
// beneath that SDL 1.2 (dlopen of SDL 2 without loading it answers null). Pushed joystick events
// then stand for its presses. Unplugged, SDL's own answer.
#include <SDL.h>

namespace padSeam {

// SDL 1.2's patch level: classic is 1.2.15, the layer over SDL 2 1.2.50 and up.
constexpr Uint8 classicPatch = 15;
constexpr Uint8 layerPatch = 60;

// A pad named `name` is joystick 0 from the next time SDL's joystick subsystem starts, on an SDL
// 1.2 of patch level `patch`.
void plugIn(const char *name, Uint8 patch);
void unplug();

}  // namespace padSeam

#endif
