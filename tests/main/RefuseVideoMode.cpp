// Stands in for SDL_SetVideoMode and refuses every mode, as a display without 320x240x16 would.
#include <SDL.h>

extern "C" SDL_Surface *SDL_SetVideoMode(int, int, int, Uint32) {
    SDL_SetError("No video mode large enough for 320x240");
    return nullptr;
}
