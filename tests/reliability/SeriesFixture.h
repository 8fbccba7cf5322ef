#ifndef MEADOW_TESTS_RELIABILITY_SERIESFIXTURE_H
#define MEADOW_TESTS_RELIABILITY_SERIESFIXTURE_H

#include <string>
#include <vector>

#include "GameTest.h"

// One series as a scripted player saw it.
struct SeriesRun {
    Sint32 average = 0;               // what playSeries returned
    std::vector<std::string> frames;  // the state of every trial and pause frame
    // Times from the start of the frames in which a sheep was released, fell asleep or escaped,
    // and of the first frames in which a particle appeared and went.
    std::vector<Uint32> changes;
    // Times from the start of the frames that ended a trial; a pause follows each.
    std::vector<Uint32> trialEnds;
};

// Empty when both runs show the same frames and the same average; otherwise the first
// difference, with both versions of the frame.
std::string firstDifference(const SeriesRun &expected, const SeriesRun &actual);

// Whole series played by a scripted player and recorded frame by frame, so that a run under
// strain (a clock about to wrap, a flood of input, a mixer with no free channel) can be set beside
// a plain one.
class SeriesFixture : public GameTest {
  protected:
    // A new game built in `folder` with the clock at `start` and rand at its first value: two
    // runs that differ only in `start` must play alike, timers and emissions included.
    void newGameAt(Uint32 start, const std::string &folder = MEADOW_DATA_DIR);

    // Everything a trial or pause frame shows, with times counted from `start`: the clock, the
    // release, the target, each sheep's state, place and frame, and each active "zzz" particle.
    std::string frameState(Uint32 start);

    // Plays one series from a new game at `start`: a false start 100 ms into the first trial,
    // then a press `delays[n]` ms after the flip that first shows the n-th running sheep (-1: the
    // sheep escapes), Space and the
    // console's two react buttons in turn; a key leaves the score screen. Frames last
    // `frameTime` ms; `everyFrame` runs after each flip, before the player.
    SeriesRun playSeriesAt(Uint32 start, Uint32 frameTime, const std::vector<int> &delays,
                           const std::function<void()> &everyFrame = nullptr,
                           const std::string &folder = MEADOW_DATA_DIR);

    int activeParticles();

    // The planned series: a false start, reactions of 180 ms, an escape, 250 ms and 40 ms.
    static const std::vector<int> &plannedDelays();
};

#endif
