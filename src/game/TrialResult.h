#ifndef MEADOW_GAME_TRIALRESULT_H
#define MEADOW_GAME_TRIALRESULT_H

#include <SDL.h>

// A reaction time in ms, or one of the codes below in the same channel.
using TrialResult = Sint32;

constexpr TrialResult FalseStartTime = 999;  // react pressed before any sheep ran
constexpr TrialResult EscapeTime = 750;      // the sheep ran off the screen
constexpr TrialResult QuitCode = 99999;      // the player asked to quit

#endif
