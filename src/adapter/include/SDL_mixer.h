#ifndef MEADOW_ADAPTER_SDL_MIXER_H
#define MEADOW_ADAPTER_SDL_MIXER_H

// The game's <SDL_mixer.h> on SDL 2: SDL2_mixer, opened through the adapter; SDL.h maps it.
#include "SDL.h"

#endif
