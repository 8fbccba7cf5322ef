#ifndef MEADOW_SDL12_SDL_H
#define MEADOW_SDL12_SDL_H

// The game's <SDL.h> on SDL 2: SDL 2 with SDL2_mixer and SDL2_image, then the SDL 1.2 names the
// game uses mapped onto ../Sdl12.h. All of SDL 2 that the three shims map is read here, before any
// of those names is defined, so that no SDL 2 header is read with SDL 1.2's names in force
// whichever shim comes first. Only the game's sources see these names; the layer itself uses
// SDL 2's.
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <SDL2/SDL_mixer.h>

#include "../Sdl12.h"

#define SDL_Rect sdl12::Rect
#undef SDL_BlitSurface  // SDL 2's is a macro for SDL_UpperBlit
#define SDL_BlitSurface sdl12::blitSurface

#define SDL_SRCCOLORKEY sdl12::srcColorKey
#define SDL_SRCALPHA sdl12::srcAlpha

#define SDL_NOEVENT sdl12::noEvent
#define SDL_KEYDOWN sdl12::keyDown
#define SDL_KEYUP sdl12::keyUp
#define SDL_MOUSEBUTTONDOWN sdl12::mouseButtonDown
#define SDL_MOUSEBUTTONUP sdl12::mouseButtonUp
#define SDL_JOYBUTTONDOWN sdl12::joyButtonDown
#define SDL_JOYBUTTONUP sdl12::joyButtonUp
#define SDL_QUIT sdl12::quit

#define SDL_Init sdl12::init
#define SDL_SetVideoMode sdl12::setVideoMode
#define SDL_GetVideoSurface sdl12::getVideoSurface
#define SDL_Flip sdl12::flip
#define SDL_DisplayFormat sdl12::displayFormat
#define SDL_SetColorKey sdl12::setColorKey
#define SDL_SetAlpha sdl12::setAlpha
#define SDL_PollEvent sdl12::pollEvent
#define SDL_GetTicks sdl12::getTicks
#define SDL_Linked_Version sdl12::linkedVersion

#define Mix_OpenAudio sdl12::openAudio

#endif
