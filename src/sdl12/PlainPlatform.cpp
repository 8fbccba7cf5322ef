#include "Sdl12Platform.h"

// SDL 1.2 on SDL 2 with nothing of a platform's own: every flip shows, the mixer takes the chunk
// asked for, and no sound fails as in SDL 1.2.
namespace sdl12::platform {

bool presentDue() {
    return true;
}

void flipped(const SDL_Surface &) {}

void pressTaken() {}

Uint32 ticks() {
    return SDL_GetTicks();
}

int smallestChunk() {
    return 1;
}

bool goOnWithoutSound(const char *) {
    return false;
}

}  // namespace sdl12::platform
