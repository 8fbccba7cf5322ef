#ifndef MEADOW_ADAPTER_SDL_IMAGE_H
#define MEADOW_ADAPTER_SDL_IMAGE_H

// The game's <SDL_image.h> on SDL 2: SDL2_image, whose calls the game makes keep their names;
// SDL.h reads it with the rest of SDL 2.
#include "SDL.h"

#endif
