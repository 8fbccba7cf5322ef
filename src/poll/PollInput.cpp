#include "PollInput.h"

#include "Platform.h"

namespace {

Uint32 pressStamp = 0;  // of the last press handed out, ms
bool pressStamped = false;

}  // namespace

int pollInput(SDL_Event *event) {
    if (event == nullptr) return SDL_PollEvent(nullptr);
    // The platform's own events (the X server's, which stamp the key presses after them) are never
    // the game's: it still takes one event of its own a poll.
    do {
        if (SDL_PollEvent(event) == 0) return 0;
    } while (platform::ownEvent(*event));
    // Before a pad's or the pointer's events become the console's, which come without a stamp.
    pressStamped = platform::pressStamp(*event, pressStamp);
    platform::asConsole(*event);
    return 1;
}

Uint32 lastPressTime() {
    return pressStamped ? pressStamp : SDL_GetTicks();
}
