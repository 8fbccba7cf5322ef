#ifndef MEADOW_ADAPTER_SDL_H
#define MEADOW_ADAPTER_SDL_H

// The game's <SDL.h> on SDL 2: SDL 2 with SDL2_mixer and SDL2_image, then the SDL 1.2 names the
// game uses mapped onto ../Adapter.h. All of SDL 2 that the three shims map is read here, before
// any of those names is defined, so that no SDL 2 header is read with SDL 1.2's names in force
// whichever shim comes first. Only the game's sources see these names; the adapter itself uses
// SDL 2's.
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <SDL2/SDL_mixer.h>

#include "../Adapter.h"

#define SDL_Rect adapter::Rect
#undef SDL_BlitSurface  // SDL 2's is a macro for SDL_UpperBlit
#define SDL_BlitSurface adapter::blitSurface

#define SDL_SRCCOLORKEY adapter::srcColorKey
#define SDL_SRCALPHA adapter::srcAlpha

#define SDL_NOEVENT adapter::noEvent
#define SDL_KEYDOWN adapter::keyDown
#define SDL_KEYUP adapter::keyUp
#define SDL_MOUSEBUTTONDOWN adapter::mouseButtonDown
#define SDL_MOUSEBUTTONUP adapter::mouseButtonUp
#define SDL_JOYAXISMOTION adapter::joyAxisMotion
#define SDL_JOYBUTTONDOWN adapter::joyButtonDown
#define SDL_JOYBUTTONUP adapter::joyButtonUp
#define SDL_QUIT adapter::quit

#define SDL_Init adapter::init
#define SDL_SetVideoMode adapter::setVideoMode
#define SDL_GetVideoSurface adapter::getVideoSurface
#define SDL_Flip adapter::flip
#define SDL_DisplayFormat adapter::displayFormat
#define SDL_SetColorKey adapter::setColorKey
#define SDL_SetAlpha adapter::setAlpha
#define SDL_PollEvent adapter::pollEvent
#define SDL_GetTicks adapter::getTicks
#define SDL_Delay adapter::delay
#define SDL_Linked_Version adapter::linkedVersion

#define Mix_OpenAudio adapter::openAudio

#endif
