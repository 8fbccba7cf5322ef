#ifndef MEADOW_TESTS_GAME_GAMETEST_H
#define MEADOW_TESTS_GAME_GAMETEST_H

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Game.h"
#include "RandSeam.h"
#include "ScreenTest.h"

// A whole game on the dummy screen, built from the real data files, with the rand sequence at
// its start, the seam clock at 1 ms per flip, and a scripted player in the flip hook.
class GameTest : public ScreenTest {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Runs after every flip. A watchdog beside it pushes quit requests once a run goes on for far
    // too long, so that a fault ends the test instead of hanging it.
    void everyFlip(std::function<void()> player);

    // The next trial waits exactly `threshold` ms (1600 to 3099): scripts the trial's first draw.
    static void scriptThreshold(Uint32 threshold);
    // The first clock reading of a trial started at `start` that releases a sheep.
    static Uint32 releaseReading(Uint32 start, Uint32 threshold, Uint32 frameTime);
    // The reading after the flip that first shows the running sheep, where every frame is
    // shown: one frame after the release reading.
    static Uint32 shownReading(Uint32 start, Uint32 threshold, Uint32 frameTime) {
        return releaseReading(start, threshold, frameTime) + frameTime;
    }

    void push(const SDL_Event &event) {
        SDL_Event copy = event;
        SDL_PushEvent(&copy);
    }

    // Whether the screen shows the penalty sign at its place (60, 40), judged by its opaque
    // pixels right of the sheep column.
    bool penaltyShown();
    // Which full-screen picture the screen shows: "instructions", "credits", "score" or "meadow".
    std::string showing();

    Herd &herd() { return *game->herd; }
    int sheepIn(SheepState state);

    std::unique_ptr<Game> game;
    SDL_Surface *scorePicture = nullptr;

  private:
    bool looksLike(SDL_Surface *picture);
    struct SamplePixel {
        int x, y;
        Uint32 value;
    };
    std::vector<SamplePixel> penaltySample;  // opaque pixels of the sign, relative to its corner
    std::function<void()> player;
    static constexpr int flipLimit = 400000;
};

#endif
