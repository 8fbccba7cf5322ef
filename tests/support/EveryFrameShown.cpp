// displayInterval for programs whose clock moves only when the game flips (the test clock, the
// step clock): every frame is shown, as on classic SDL, whichever SDL 1.2 runs them. A paced
// presenter would drop flips there and the clock would never move.
#include "ShownFrame.h"

double displayInterval() {
    return 0;
}
