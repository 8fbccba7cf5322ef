// The display pace of reaction_timing_paced: the game hands one picture to the screen per
// MEADOW_BENCH_PACING_MS (read by this program only, never by the game; 60 Hz's 16.667 ms when
// unset), in place of the display's, so that classic SDL can be measured paced as the layer is. In
// place of the game's DesktopPace.cpp, as tests/support/EveryFrameShown.cpp is in the tests.
#include <cstdlib>

#include "ShownFrame.h"

double displayInterval() {
    const char *ms = std::getenv("MEADOW_BENCH_PACING_MS");
    return ms != nullptr ? std::atof(ms) : 1000.0 / 60;
}
