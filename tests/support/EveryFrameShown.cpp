// Link seam: replaces the desktop's DesktopPace.cpp for every program on the test or the step
// clock, whose clock moves only when the game flips: every frame is shown, as on classic SDL,
// whichever SDL 1.2 runs them. A paced presenter would drop flips there and the clock would never
// move.
#include "Platform.h"

double platform::displayInterval() {
    return 0;
}
