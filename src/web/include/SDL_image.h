#ifndef MEADOW_WEB_SDL_IMAGE_H
#define MEADOW_WEB_SDL_IMAGE_H

// The game's <SDL_image.h> on the web: SDL2_image, whose calls the game makes keep their names.
#include <SDL2/SDL_image.h>

#include "SDL.h"

#endif
