#ifndef MEADOW_DISPLAY_SCREENPRESENTER_H
#define MEADOW_DISPLAY_SCREENPRESENTER_H

#include <SDL.h>

#include "ShownFrame.h"

// Hands the game's finished frames to the screen. Where showing a picture costs much (a scaled
// window) and the display shows at most one per refresh anyway, only a frame that a display could
// show is handed on; the others are drawn and dropped, so the game's loop runs on and reads input
// between pictures. Every frame is numbered, shown or not, so that a frame's picture can be told
// when it reaches the screen.
class ScreenPresenter {
  public:
    // `intervalMs`: the display's refresh interval, 0 to show every frame.
    explicit ScreenPresenter(double intervalMs = 0);

    // Ends a frame: its picture goes to the screen when the display is due a new one. Returns the
    // frame's number.
    Uint32 present(SDL_Surface *screen);
    // The latest frame on the screen and the clock reading at which it got there.
    ShownFrame lastShown() const { return shown; }

    double interval() const { return intervalUs / 1000.0; }

  private:
    Uint32 intervalUs;   // between pictures; 0: every frame
    Uint32 frames = 0;   // frames presented so far; the first is number 1
    Uint32 carryUs = 0;  // how far the last picture came after its due time, so the pace holds
    bool anyShown = false;
    Uint32 lastFlipStart = 0;  // clock reading as the last flip began, ms
    ShownFrame shown = {0, 0};
};

#endif
