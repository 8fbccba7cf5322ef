#ifndef MEADOW_TESTS_SUPPORT_STEPCLOCK_H
#define MEADOW_TESTS_SUPPORT_STEPCLOCK_H

#include <SDL.h>

#include "ClockSeam.h"

// A clock for runs that are counted rather than timed (instruction counts, memory over many
// series): it moves a fixed time per flip, as the console's frames do, and by the asked time per
// delay without sleeping, so that every run steps the same sprites in the same frames.
class StepClock : public ClockRule {
  public:
    StepClock(Uint32 start, Uint32 frameMs) : frameMs(frameMs) { ticks = start; }

    void flipped() override { ticks += frameMs; }
    void sleep(Uint32 ms) override { ticks += ms; }

  private:
    Uint32 frameMs;
};

#endif
