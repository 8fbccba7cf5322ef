// The desktop's screen: SDL 1.2, classic or the compatibility layer over SDL 2.
#include "Platform.h"

namespace platform {

ShownFrame showFrame(SDL_Surface *screen, Uint32 frame) {
    SDL_Flip(screen);
    // The picture is in the window system's hands when the flip returns.
    return {frame, SDL_GetTicks()};
}

}  // namespace platform
