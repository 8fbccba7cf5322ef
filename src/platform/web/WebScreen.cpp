// The browser's screen: the canvas, which the page draws at the start of an animation frame with
// the latest flip's picture (page/platform.js). A picture is on the screen from that animation
// frame, whose time the page keeps on the game's clock.
#include <emscripten.h>

#include "Platform.h"

// clang-format off
// The game's number for the coming flip, which the page keeps with the picture it draws.
EM_JS(void, meadow_number_next_flip, (Uint32 frame), { Module.meadowScreen.numberNext(frame); });
// The picture on the canvas: its flip's number, and the animation frame's time (ms, whole).
EM_JS(Uint32, meadow_shown_frame, (), { return Module.meadowScreen.shown.frame; });
EM_JS(Uint32, meadow_shown_at, (), { return Module.meadowScreen.shown.at; });
// clang-format on

namespace platform {

ShownFrame showFrame(SDL_Surface *screen, Uint32 frame) {
    meadow_number_next_flip(frame);
    // The flip gives the browser its turn, in which an animation frame may draw this picture.
    SDL_Flip(screen);
    return {meadow_shown_frame(), meadow_shown_at()};
}

double displayInterval() {
    // The flip only hands the picture over; the page draws the latest one per animation frame.
    return 0;
}

}  // namespace platform
