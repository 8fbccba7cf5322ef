// Link seam: what the game tells of screens and results, recorded, in place of the desktop's
// DesktopResults.cpp.
#include "PlatformLog.h"

#include "Platform.h"

namespace platformLog {

// Built at the first call, so it is ready whenever the game first reports something. The lines
// pile up across tests until a caller clears them through the reference.
std::vector<std::string> &lines() {
    static std::vector<std::string> log;
    return log;
}

}  // namespace platformLog

namespace platform {

void screenShown(Screen screen) {
    // Credits is the name held from the start, so its case only breaks.
    const char *name = "credits";
    switch (screen) {
        case Screen::Instructions:
            name = "instructions";
            break;
        case Screen::Score:
            name = "score";
            break;
        case Screen::Credits:
            break;
    }
    platformLog::lines().push_back(std::string("screen ") + name);
}

void screenLeft() {
    platformLog::lines().emplace_back("screen left");
}

void trialEnded(int trial, TrialResult result) {
    platformLog::lines().push_back("trial " + std::to_string(trial) + ": " +
                                   std::to_string(result));
}

void seriesEnded(const TrialResult *results, int count, Sint32 average) {
    std::string line = "series";
    // Results 10 and 20 with average 15 become "series 10 20: 15"; a count of 0 leaves "series: "
    // and the average.
    for (int k = 0; k < count; ++k) line += " " + std::to_string(results[k]);
    platformLog::lines().push_back(line + ": " + std::to_string(average));
}

}  // namespace platform
