#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Process.h"

namespace {

const std::vector<std::string> kDummyDrivers = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"};
// Any key leaves the instructions; with the keyboard alone (no joystick) the run ends after the
// credits. Keys at 100 and 200 ms of the test clock, and more in case a screen still waits.
const char kQuitAtOnce[] = "MEADOW_SCRIPT=100:key:32,200:key:27,300:key:27,400:key:27,500:key:27";

std::vector<std::string> with(std::vector<std::string> environment, const std::string &entry) {
    environment.push_back(entry);
    return environment;
}

struct StartupFailure {
    const char *what;
    std::string program;
    std::vector<std::string> environment;
    std::vector<std::string> expectedOutputs;  // one line; each SDL 1.2 provider words it its way
};

TEST(Startup, FailuresWriteOneLineAndExitWithStatusOne) {
    const StartupFailure cases[] = {
        // SDL 1.2 finds no device; the SDL 1.2 layer over SDL 2 names the driver it lacks.
        {"SDL cannot start",
         MEADOW_EXE,
         {"SDL_VIDEODRIVER=no-such-driver", "SDL_AUDIODRIVER=dummy"},
         {"Unable to init SDL: No available video device\n",
          "Unable to init SDL: no-such-driver not available\n"}},
        // SDL 1.2 takes any audio driver's name in SDL_Init and fails in the mixer's open; the
        // layer checks the name in SDL_Init.
        {"unknown audio driver",
         MEADOW_EXE,
         {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=no-such-driver"},
         {"Unable to open audio!\n",
          "Unable to init SDL: Audio target 'no-such-driver' not available\n"}},
        // Both providers open the disk driver's file only when the mixer opens the device.
        {"audio cannot open",
         MEADOW_EXE,
         {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=disk",
          "SDL_DISKAUDIOFILE=/nonexistent-folder/meadow.raw"},
         {"Unable to open audio!\n"}},
        {"mode refused",
         MEADOW_REFUSED_MODE_EXE,
         kDummyDrivers,
         {"Unable to set 320x240 video: No video mode large enough for 320x240\n"}},
    };
    for (const StartupFailure &c : cases) {
        ProcessResult result = runProcess(c.program, c.environment, MEADOW_DATA_DIR);
        const std::vector<std::string> &wanted = c.expectedOutputs;
        EXPECT_NE(std::find(wanted.begin(), wanted.end(), result.output), wanted.end())
            << c.what << ": wrote \"" << result.output << "\", expected \"" << wanted.front()
            << "\"" << (wanted.size() > 1 ? " or \"" + wanted.back() + "\"" : "");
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
    ProcessResult result =
        runProcess(MEADOW_SCRIPTED_EXE, with(kDummyDrivers, kQuitAtOnce), MEADOW_DATA_DIR);
    EXPECT_EQ(result.output, "Exited cleanly\n");
    EXPECT_EQ(result.status, 0);
    EXPECT_FALSE(result.timedOut);
}

// On the console the joystick calls are the only way buttons 9 to 11 reach the game, and the mixer
// settings decide whether its bleats play at all; nothing else fails when one of them goes.
// SDL_Quit comes last, from atexit: after a clean end, and after the exit that a refused audio
// device forces, where no code of the game runs any more.
TEST(Startup, OpensTheDevicesWithTheGamesSettingsInOrderAndShutsSdlDownAtExit) {
    char audioFormat[16];
    std::snprintf(audioFormat, sizeof audioFormat, "%#x", AUDIO_S16SYS);
    const std::string init = "SDL_Init(0x231)";  // timer, audio, video and joystick
    const std::string mixer = "Mix_OpenAudio(22050, " + std::string(audioFormat) + ", 2, 128)";
    struct Run {
        const char *what;
        std::vector<std::string> environment;
        int status;
        std::vector<std::string> calls;
    };
    const Run runs[] = {
        {"a clean end",
         with(kDummyDrivers, kQuitAtOnce),
         0,
         {init, mixer, "SDL_JoystickEventState(1)",  // SDL_ENABLE
          "SDL_JoystickOpen(0)", "SDL_SetVideoMode(320, 240, 16, 0)", "SDL_ShowCursor(0)",
          "SDL_Quit()"}},
        {"audio cannot open",
         {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=disk",
          "SDL_DISKAUDIOFILE=/nonexistent-folder/meadow.raw", kQuitAtOnce},
         1,
         {init, mixer, "SDL_Quit()"}},
    };
    const std::string log = (std::filesystem::temp_directory_path() /
                             ("meadow-startup-calls-" + std::to_string(getpid())))
                                .string();
    for (const Run &run : runs) {
        std::filesystem::remove(log);
        ProcessResult result = runProcess(
            MEADOW_SCRIPTED_EXE, with(run.environment, "MEADOW_CALL_LOG=" + log), MEADOW_DATA_DIR);
        EXPECT_EQ(result.status, run.status) << run.what << ": " << result.output << result.errors;
        std::vector<std::string> calls;
        std::ifstream lines(log);
        for (std::string line; std::getline(lines, line);) calls.push_back(line);
        EXPECT_EQ(calls, run.calls) << run.what;
    }
    std::filesystem::remove(log);
}

}  // namespace
