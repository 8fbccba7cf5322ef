#ifndef MEADOW_GAME_PLAYERINPUT_H
#define MEADOW_GAME_PLAYERINPUT_H

#include <SDL.h>

enum class PlayerAction { Ignored, React, Quit };

// Sorts one event into the player's actions: Space and joystick buttons 10 and 11 react;
// Escape, Q, joystick button 9 and a quit request quit; everything else is ignored. Only the key
// symbol and the button number count, not modifiers or the joystick index.
PlayerAction actionFor(const SDL_Event &event);

#endif
