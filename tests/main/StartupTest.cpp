#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Process.h"

namespace {

const std::vector<std::string> kDummyDrivers = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"};

std::vector<std::string> with(std::vector<std::string> environment, const std::string &entry) {
    environment.push_back(entry);
    return environment;
}

struct StartupFailure {
    const char *what;
    std::string program;
    std::vector<std::string> environment;
    std::string expectedOutput;
};

TEST(Startup, FailuresWriteOneLineAndExitWithStatusOne) {
    const StartupFailure cases[] = {
        {"SDL cannot start",
         MEADOW_EXE,
         {"SDL_VIDEODRIVER=no-such-driver", "SDL_AUDIODRIVER=dummy"},
         "Unable to init SDL: No available video device\n"},
        {"audio cannot open",
         MEADOW_EXE,
         {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=no-such-driver"},
         "Unable to open audio!\n"},
        {"mode refused", MEADOW_REFUSED_MODE_EXE, kDummyDrivers,
         "Unable to set 320x240 video: No video mode large enough for 320x240\n"},
    };
    for (const StartupFailure &c : cases) {
        ProcessResult result = runProcess(c.program, c.environment, MEADOW_DATA_DIR);
        EXPECT_EQ(result.output, c.expectedOutput) << c.what;
        EXPECT_EQ(result.status, 1) << c.what;
        EXPECT_EQ(result.errors, "") << c.what;
    }
}

TEST(Startup, MissingPictureStopsTheGameWithItsNameAndReason) {
    for (const char *name : {"instructions.bmp", "credits.bmp"}) {
        std::string folder = copyOfData({name});
        ProcessResult result = runProcess(MEADOW_EXE, kDummyDrivers, folder);
        EXPECT_EQ(result.output,
                  std::string("Unable to load ") + name + ": Couldn't open " + name + "\n");
        EXPECT_EQ(result.status, 1) << name;
        std::filesystem::remove_all(folder);
    }
}

TEST(Startup, QuitAndDismissedCreditsEndCleanlyOnce) {
    // Any key leaves the instructions; with the keyboard alone (no joystick) the run ends after
    // the credits. Keys at 100 and 200 ms of the seam clock.
    ProcessResult result = runProcess(MEADOW_SCRIPTED_EXE,
                                      with(kDummyDrivers,
                                           "MEADOW_SCRIPT=100:key:32,200:key:27,"
                                           "300:key:27,400:key:27,500:key:27"),
                                      MEADOW_DATA_DIR);
    EXPECT_EQ(result.output, "Exited cleanly\n");
    EXPECT_EQ(result.status, 0);
    EXPECT_FALSE(result.timedOut);
}

}  // namespace
