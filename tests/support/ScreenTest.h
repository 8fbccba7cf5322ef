#ifndef MEADOW_TESTS_SUPPORT_SCREENTEST_H
#define MEADOW_TESTS_SUPPORT_SCREENTEST_H

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

#include "Events.h"
#include "TestClock.h"

// One fixture for every test that needs the screen: SDL's dummy drivers with a real 320x240
// 16-bit software surface, the seam clock reset to 0, an empty event queue and the game's data
// folder as the working directory. SDL is started without its timer thread.
class ScreenTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Opens the mixer on the dummy audio driver, as the game does.
    static void openAudio();

    TestClock &clock() { return TestClock::instance(); }
    SDL_Surface *screen() { return SDL_GetVideoSurface(); }

    // Pixel value at (x, y) of the screen, and a colour mapped in the screen's format.
    Uint32 pixel(int x, int y);
    Uint32 pixel(SDL_Surface *surface, int x, int y);
    Uint32 mapped(Uint8 r, Uint8 g, Uint8 b);
    void fillScreen(Uint32 colour);
    // Number of events waiting in SDL's queue, left in place.
    int queuedEvents();
    void drainEvents();

    // Absolute path of a file in the game's data folder.
    static std::string dataFile(const char *name);
};

#endif
