/*
 * Prepares each herd test and cleans up after it. Calls that play a sound pass through a
 * replacement of the mixer's function, which forwards them and keeps a list for the tests to read.
 * Random numbers restart from seed 1 with an empty record, so a test can draw the expected values
 * first and then let the code under test draw the same ones. The other helpers drive a sheep
 * through its states, read pixels and copy data files.
 */
#include "HerdFixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "RealFunction.h"

std::vector<PlayCall> &playCalls() {
    static std::vector<PlayCall> calls;
    return calls;
}

// A seam for every test of this executable: Mix_PlayChannel is a macro over this function.
extern "C" int Mix_PlayChannelTimed(int channel, Mix_Chunk *chunk, int loops, int ticks) {
    static const auto real = realFunction<decltype(&Mix_PlayChannelTimed)>("Mix_PlayChannelTimed");
    const int result = real(channel, chunk, loops, ticks);
    // Recorded after the forwarded call, because the entry includes the mixer's answer.
    playCalls().push_back({channel, chunk, loops, ticks, result, SDL_GetTicks()});
    return result;
}

void HerdFixture::SetUp() {
    ScreenTest::SetUp();
    openAudio();
    // Channels still busy from an earlier test of this process would refuse our bleats.
    Mix_HaltChannel(-1);
    sounds = std::make_unique<BleatSounds>();
    playCalls().clear();
    srand(1);
    randSeam().reset();
}

void HerdFixture::TearDown() {
    Mix_HaltChannel(-1);
    // The channels are halted by now, so no bleat is playing when the sounds are released.
    sounds.reset();
    randSeam().reset();
    // rmdir removes only an empty folder, so the copies go first.
    for (const std::string &copy : copies) unlink(copy.c_str());
    if (!folder.empty()) rmdir(folder.c_str());
    ScreenTest::TearDown();
}

std::vector<int> HerdFixture::librarySequence(size_t count) {
    srand(1);
    randSeam().reset();
    std::vector<int> values;
    for (size_t i = 0; i < count; ++i) values.push_back(rand());
    srand(1);
    randSeam().reset();
    return values;
}

void HerdFixture::bringTo(Sheep &sheep, SheepState state) {
    if (state == Eating) return;
    sheep.startRunning();
    if (state == Sleeping) sheep.fallAsleep();
    if (state != Escaped) return;
    for (int frame = 0; frame < 200 && sheep.state() != Escaped; ++frame) {
        clock().advance(21);
        sheep.update();
    }
    ASSERT_EQ(sheep.state(), Escaped) << "the sheep never left the screen";
}

std::vector<Uint32> HerdFixture::pixelsOf(SDL_Surface *surface) {
    std::vector<Uint32> values;
    SDL_LockSurface(surface);
    for (int y = 0; y < surface->h; ++y) {
        // The pitch is a row's length in bytes and may include padding, so rows are stepped by it
        // and not by the width.
        const Uint8 *row = static_cast<const Uint8 *>(surface->pixels) + y * surface->pitch;
        for (int x = 0; x < surface->w; ++x) {
            if (surface->format->BytesPerPixel == 2) {
                values.push_back(reinterpret_cast<const Uint16 *>(row)[x]);
            } else {
                values.push_back(reinterpret_cast<const Uint32 *>(row)[x]);
            }
        }
    }
    SDL_UnlockSurface(surface);
    return values;
}

int HerdFixture::pixelsOtherThan(Uint32 colour, int x0, int y0, int x1, int y1) {
    int count = 0;
    // Clipped to the 320 by 240 screen, so a box may reach past an edge; an empty or reversed one
    // counts 0.
    for (int y = std::max(y0, 0); y < std::min(y1, 240); ++y) {
        for (int x = std::max(x0, 0); x < std::min(x1, 320); ++x) count += pixel(x, y) != colour;
    }
    return count;
}

int HerdFixture::colourDistance(Uint32 a, Uint32 b) {
    Uint8 ra, ga, ba, rb, gb, bb;
    SDL_GetRGB(a, screen()->format, &ra, &ga, &ba);
    SDL_GetRGB(b, screen()->format, &rb, &gb, &bb);
    // The largest difference decides, not the sum: (10, 20, 30) and (12, 50, 30) are 30 apart.
    return std::max({std::abs(ra - rb), std::abs(ga - gb), std::abs(ba - bb)});
}

std::string HerdFixture::folderWith(const std::vector<std::string> &files) {
    // Tests run in parallel processes: each makes a folder of its own.
    folder = ::testing::TempDir() + "meadow-herd-" + std::to_string(getpid());
    EXPECT_EQ(mkdir(folder.c_str(), 0755), 0) << folder;
    for (const std::string &file : files) {
        // Noted before the copying, so that TearDown tries to remove the file even if the copy
        // fails.
        copies.push_back(folder + "/" + file);
        std::ifstream from(dataFile(file.c_str()), std::ios::binary);
        std::ofstream to(copies.back(), std::ios::binary);
        EXPECT_TRUE(from && to) << file;
        to << from.rdbuf();
    }
    return folder;
}
