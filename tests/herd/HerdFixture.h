#ifndef MEADOW_TESTS_HERD_HERDFIXTURE_H
#define MEADOW_TESTS_HERD_HERDFIXTURE_H

#include <SDL.h>
#include <SDL_mixer.h>

#include <memory>
#include <string>
#include <vector>

#include "BleatSounds.h"
#include "RandSeam.h"
#include "ScreenTest.h"
#include "Sheep.h"

// One call of the mixer's Mix_PlayChannelTimed, as the test executable's seam saw it.
struct PlayCall {
    int channel;
    Mix_Chunk *chunk;
    int loops;
    int ticks;
    int result;   // what the real mixer answered
    Uint32 time;  // the seam clock at the call
};

// Every call since the fixture was set up; the seam passes each on to SDL_mixer.
std::vector<PlayCall> &playCalls();

// The screen fixture with the mixer open and quiet, the rand seam recording from srand(1), and
// the game's bleats loaded.
class HerdFixture : public ScreenTest {
  protected:
    void SetUp() override;
    void TearDown() override;

    RandSeam &randSeam() { return RandSeam::instance(); }
    // The first `count` values of the library's sequence from srand(1), drawn here apart from
    // the code under test; leaves the sequence restarted and the seam's record empty.
    std::vector<int> librarySequence(size_t count);

    // Moves the clock to `ms` after the test began.
    void advanceTo(Uint32 ms) { clock().advance(ms - clock().now()); }

    // Brings a grazing sheep into `state` where it stands: running (not yet moved), asleep, or
    // escaped after running off the right edge in 21 ms frames.
    void bringTo(Sheep &sheep, SheepState state);

    // Every pixel of `surface`, row by row, read under one lock.
    static std::vector<Uint32> pixelsOf(SDL_Surface *surface);

    // Screen pixels in [x0, x1) x [y0, y1) that differ from `colour`.
    int pixelsOtherThan(Uint32 colour, int x0, int y0, int x1, int y1);

    // The channel-by-channel distance of two pixels of the screen's format, in 8-bit units.
    int colourDistance(Uint32 a, Uint32 b);

    // A folder of this test's own holding copies of the named data files; removed at the end of
    // the test.
    std::string folderWith(const std::vector<std::string> &files);

    std::unique_ptr<BleatSounds> sounds;

  private:
    std::string folder;
    std::vector<std::string> copies;
};

#endif
