// The browser's screen: the canvas, which the page draws at the start of an animation frame with
// the latest flip's picture (page/platform.js). A picture is on the screen from that animation
// frame, whose time the page keeps on the game's clock.
#include "Platform.h"
#include "WebPage.h"

namespace platform {

ShownFrame showFrame(SDL_Surface *screen, Uint32 frame) {
    webPage::numberNextFlip(frame);
    // The flip gives the browser its turn, in which an animation frame may draw this picture.
    SDL_Flip(screen);
    return {webPage::shownFrame(), webPage::shownAt()};
}

double displayInterval() {
    // The flip only hands the picture over; the page draws the latest one per animation frame.
    return 0;
}

}  // namespace platform
