// The real game from start to end on the seam clock: in the sanitizer build this is the run that
// must finish without a report.
#include <gtest/gtest.h>

#include <string>

#include "Process.h"

namespace {

void add(std::string &script, int from, int to, int step, const std::string &event) {
    for (int t = from; t < to; t += step) {
        script += (script.empty() ? "" : ",") + std::to_string(t) + ":" + event;
    }
}

TEST(WholeGame, ThreeSeriesAQuitAndTheCreditsEndCleanly) {
    std::string script;
    add(script, 100, 101, 1, "joy:3");  // any button leaves the instructions
    // Ignored all along, and clicks leave each score screen and the credits.
    add(script, 150, 42000, 50, "motion:40");
    add(script, 160, 42000, 100, "click:1");
    add(script, 170, 42000, 400, "keyup:32");
    add(script, 180, 42000, 700, "axis:-32768");
    // Series 1 (0.1 to 8.2 s): false starts with Space.
    add(script, 300, 8800, 200, "key:32");
    // Series 2 (8.3 to 17.1 s): the L and R buttons now and then, too early or in time.
    add(script, 9000, 17000, 3300, "joy:10");
    add(script, 10650, 17000, 3300, "joy:11");
    // Series 3 (17.2 to 37.6 s): nobody reacts, every sheep escapes. Select quits series 4.
    add(script, 40000, 41000, 300, "joy:9");
    const ProcessResult result =
        runProcess(MEADOW_SCRIPTED_EXE,
                   {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "MEADOW_FRAME_MS=2",
                    "MEADOW_REPORT_FRAMES=1", "MEADOW_SCRIPT=" + script},
                   MEADOW_DATA_DIR, 120);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.output, "Exited cleanly\n");
    EXPECT_EQ(result.status, 0);
    // Instructions, three series with their score screens, the quit series, the credits.
    EXPECT_EQ(result.errors, "frames: splash play splash play splash play splash play splash\n");
}

// The one scripted entry point refuses a script it does not understand before the game starts:
// status 2, a message naming the entry, nothing on standard output.
TEST(WholeGame, ScriptNotUnderstoodStopsTheRunWithStatusTwo) {
    struct Case {
        const char *script;
        const char *named;  // what the message must quote
    };
    const Case cases[] = {
        {"100:key:32,200:jump:3", "\"jump\""},
        {"soon:key:32", "\"soon:key:32\""},
        {"100:key:space", "\"100:key:space\""},
        {"100:axis:40000", "\"100:axis:40000\""},
    };
    for (const Case &c : cases) {
        const ProcessResult result = runProcess(MEADOW_SCRIPTED_EXE,
                                                {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy",
                                                 std::string("MEADOW_SCRIPT=") + c.script},
                                                MEADOW_DATA_DIR, 10);
        EXPECT_EQ(result.status, 2) << c.script;
        EXPECT_EQ(result.output, "") << c.script;
        EXPECT_NE(result.errors.find(c.named), std::string::npos)
            << c.script << ": " << result.errors;
    }
}

}  // namespace
