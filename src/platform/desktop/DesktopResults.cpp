// Link seam: what the game tells of its screens and results alone in this archive member, so that
// a program that defines them itself (the tests' PlatformLog.cpp) never links these. The desktop
// keeps no results and tells no one.
#include "Platform.h"

namespace platform {

void screenShown(Screen) {}

void screenLeft() {}

void trialEnded(int, TrialResult) {}

void seriesEnded(const TrialResult *, int, Sint32) {}

}  // namespace platform
