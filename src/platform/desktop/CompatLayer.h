#ifndef MEADOW_PLATFORM_DESKTOP_COMPATLAYER_H
#define MEADOW_PLATFORM_DESKTOP_COMPATLAYER_H

// SDL 1.2's compatibility layer over SDL 2 (libsdl1.2-compat), which players may run the game on
// instead of classic SDL 1.2, and the SDL 2 it loads. The game links neither: it asks at run time.
// (Not the adapter, src/adapter: our own SDL 1.2 on SDL 2, which the browser build compiles in.)

// Whether the SDL 1.2 the game runs on is the layer, which numbers itself 1.2.50 and up (classic
// SDL 1.2 stops at 1.2.15).
bool onLayer();

// A function of the SDL 2 already loaded in the process, never loading it: null without one, or
// when that SDL 2 lacks it. Only for the layer's SDL 2: classic SDL 1.2 can have an SDL 2 of its
// own libraries' (fluidsynth's, under SDL_mixer) in the process too.
void *sdl2Function(const char *name);

#endif
