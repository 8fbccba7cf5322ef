#ifndef MEADOW_TESTS_SUPPORT_EVENTS_H
#define MEADOW_TESTS_SUPPORT_EVENTS_H

// Events as the player and the system make them, for the tests, the scripted runs and the
// benchmarks to push into SDL's queue.
#include <SDL.h>

#include <string>

SDL_Event keyDown(SDLKey key);
SDL_Event keyUp(SDLKey key);
SDL_Event joyButtonDown(Uint8 button);
SDL_Event joyButtonUp(Uint8 button);
SDL_Event joyAxis(Uint8 axis, Sint16 value);
SDL_Event mouseButtonDown(Uint8 button);
SDL_Event mouseButtonUp(Uint8 button);
SDL_Event mouseMotion(Uint16 x, Uint16 y);
SDL_Event quitEvent();
// The X server's key press or release at `serverMs` on its own clock, in the window-manager event
// that SDL 1.2 over SDL 2 hands out just before the key's own event.
SDL_Event xKeyPress(Uint32 serverMs);
SDL_Event xKeyRelease(Uint32 serverMs);
// An event's type and what tells a joystick or mouse button event apart, for messages.
std::string describeEvent(const SDL_Event &event);

#endif
