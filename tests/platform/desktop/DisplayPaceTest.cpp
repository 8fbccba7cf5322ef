#include <gtest/gtest.h>

#include <cstdlib>

#include "Platform.h"
#include "Startup.h"

namespace {

// The desktop's pace, as the game has it rather than the every-frame stand-in of the other tests:
// classic SDL 1.2 (which stops at 1.2.15) shows every frame; SDL 1.2 over SDL 2 one picture per
// refresh of the display that SDL 2 opened the window on, 60 Hz when it cannot tell (its dummy
// display tells 60 or nothing). The suite runs on both.
TEST(DisplayPace, EveryFrameOnClassicSdlOnePictureARefreshOnTheLayer) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    ASSERT_TRUE(startup::startSdl(SDL_INIT_VIDEO)) << SDL_GetError();
    ASSERT_NE(startup::setVideoMode(), nullptr) << SDL_GetError();
    const SDL_version *linked = SDL_Linked_Version();
    const bool layer = linked->patch > 15;
    EXPECT_DOUBLE_EQ(platform::displayInterval(), layer ? 1000.0 / 60 : 0.0)
        << "on SDL 1.2." << int(linked->patch);
    SDL_Quit();
}

}  // namespace
