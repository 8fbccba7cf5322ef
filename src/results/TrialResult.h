#ifndef MEADOW_RESULTS_TRIALRESULT_H
#define MEADOW_RESULTS_TRIALRESULT_H

#include <SDL.h>

// A reaction time in ms, or one of the codes below in the same channel.
using TrialResult = Sint32;

constexpr TrialResult FalseStartTime = 999;  // react pressed before any sheep ran
constexpr TrialResult EscapeTime = 750;      // the sheep ran off the screen
constexpr TrialResult QuitCode = 99999;      // the player asked to quit

// What a result is, as its value tells: a reaction of exactly 999 or 750 ms counts as the code.
enum class ResultKind { Reaction, FalseStart, Escape };
constexpr ResultKind kindOf(TrialResult result) {
    return result == FalseStartTime ? ResultKind::FalseStart
           : result == EscapeTime   ? ResultKind::Escape
                                    : ResultKind::Reaction;
}

constexpr int seriesLength = 5;  // trials in a series, and results on its score screen

// A series' average as the score screen shows it: the unsigned 32-bit sum of the results, codes
// included, divided by their count and rounded down, so that no five values overflow.
inline Sint32 seriesAverage(const TrialResult *results, int count) {
    Uint32 sum = 0;
    for (int k = 0; k < count; ++k) sum += static_cast<Uint32>(results[k]);
    return static_cast<Sint32>(sum / static_cast<Uint32>(count));
}

#endif
