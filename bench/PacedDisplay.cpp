// Link seam: the display pace of reaction_timing_paced, in place of the desktop's DesktopPace.cpp
// as tests/support/EveryFrameShown.cpp is in the tests: the game hands one picture to the screen
// per MEADOW_BENCH_PACING_MS (read by this program only, never by the game; 60 Hz's 16.667 ms when
// unset), so that classic SDL can be measured paced as the layer is.
#include <cstdlib>

#include "Platform.h"

double platform::displayInterval() {
    const char *ms = std::getenv("MEADOW_BENCH_PACING_MS");
    return ms != nullptr ? std::atof(ms) : 1000.0 / 60;
}
