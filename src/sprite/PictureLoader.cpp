/*
 * Turns a picture file into a display-format surface that the caller must free, or ends the
 * process with the reason.
 */
#include "PictureLoader.h"

#include <SDL_image.h>

#include <cstdio>
#include <cstdlib>

SDL_Surface *loadPicture(const char *file, PictureFormat format) {
    SDL_Surface *loaded = format == PictureFormat::WindowsBitmap
                              ? SDL_LoadBMP_RW(SDL_RWFromFile(file, "rb"), 1)
                              : IMG_Load(file);
    if (loaded == nullptr) failLoad(file, SDL_GetError());
    // SDL_DisplayFormat needs a video mode, so the display must be set up before any picture
    // loads.
    SDL_Surface *converted = SDL_DisplayFormat(loaded);
    SDL_FreeSurface(loaded);
    if (converted == nullptr) failLoad(file, SDL_GetError());
    return converted;
}

void failLoad(const char *file, const char *reason) {
    std::printf("Unable to load %s: %s\n", file, reason);
    std::exit(1);
}
