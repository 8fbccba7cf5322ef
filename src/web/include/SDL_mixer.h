#ifndef MEADOW_WEB_SDL_MIXER_H
#define MEADOW_WEB_SDL_MIXER_H

// The game's <SDL_mixer.h> on the web: SDL2_mixer, opened through the adapter.
#include <SDL2/SDL_mixer.h>

#include "SDL.h"

#define Mix_OpenAudio sdl12::openAudio

#endif
