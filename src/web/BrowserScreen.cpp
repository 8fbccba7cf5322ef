// The browser's screen: the canvas, which the browser shows at its own pace.
#include "ShownFrame.h"

ShownFrame showFrame(SDL_Surface *screen, Uint32 frame) {
    SDL_Flip(screen);
    return {frame, SDL_GetTicks()};
}

double displayInterval() {
    // The flip only hands the picture over; the page shows the latest one per animation frame.
    return 0;
}
