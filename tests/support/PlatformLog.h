#ifndef MEADOW_TESTS_SUPPORT_PLATFORMLOG_H
#define MEADOW_TESTS_SUPPORT_PLATFORMLOG_H

#include <string>
#include <vector>

// A program linked with PlatformLog.cpp records what the game tells its platform of screens and
// results (Platform.h's screenShown, screenLeft, trialEnded, seriesEnded), in place of the
// desktop's DesktopResults.cpp, one line a call in the order made:
//   "screen instructions", "screen score", "screen credits", "screen left";
//   "trial 2: 999" (trial from 0, result);
//   "series 999 750 200 201 202: 470" (results, average).
namespace platformLog {

std::vector<std::string> &lines();

}  // namespace platformLog

#endif
