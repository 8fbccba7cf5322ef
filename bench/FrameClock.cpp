// For the instruction counts (frame_instructions): the game's thread runs on a clock that moves
// 16 ms per flip, as on the console. Under valgrind the real clock would pass fifty times as much
// per frame, and at a pace that depends on the machine; with this one every run steps the same
// sprites in the same frames and counts the same instructions. SDL's own threads keep the real
// clock.
#include "ClockSeam.h"
#include "StepClock.h"

namespace {

// From before main: start-up reads the clock too.
struct UseFrameClock {
    UseFrameClock() {
        static StepClock clock(1000, 16);
        clockSeam::use(&clock);
    }
} useFrameClock;

}  // namespace
