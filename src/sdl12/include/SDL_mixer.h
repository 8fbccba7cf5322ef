#ifndef MEADOW_SDL12_SDL_MIXER_H
#define MEADOW_SDL12_SDL_MIXER_H

// The game's <SDL_mixer.h> on SDL 2: SDL2_mixer, opened through the layer; SDL.h maps it.
#include "SDL.h"

#endif
