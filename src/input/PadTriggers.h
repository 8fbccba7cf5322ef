#ifndef MEADOW_INPUT_PADTRIGGERS_H
#define MEADOW_INPUT_PADTRIGGERS_H

#include <SDL.h>

#include "PadLayout.h"

// A pad's analogue triggers as the console's buttons: pulled past half its travel a trigger
// presses the button its layout gives it, let back to a quarter it releases it, so that a trigger
// held near the middle presses once (TriggerAxis). One pad's: each pull is remembered.
class PadTriggers {
  public:
    // An axis event of a pad read in `layout` as its trigger's press or release of the console's
    // button, in place: true when it became one. Any other event, another axis and a move that
    // neither presses nor releases stay as they are.
    bool translate(const PadLayout &layout, SDL_Event &event);
    // Every trigger let go: for a pad opened afresh, or another layout.
    void reset();

  private:
    static constexpr int maxTriggers = 2;
    bool pulled[maxTriggers] = {};  // each trigger's press, by its index in the layout
};

#endif
