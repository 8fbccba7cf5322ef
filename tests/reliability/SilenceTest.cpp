// Sound is the one thing the game may lose without stopping: a bleat that finds no free mixer
// channel, or whose file is missing, is not heard, and the series plays exactly as it would with
// sound.
#include <SDL_mixer.h>

#include <filesystem>

#include "Process.h"
#include "SeriesFixture.h"

namespace {

class SilenceTest : public SeriesFixture {
  protected:
    void SetUp() override {
        SeriesFixture::SetUp();
        Mix_HaltChannel(-1);
    }
    void TearDown() override {
        Mix_HaltChannel(-1);
        SeriesFixture::TearDown();
    }

    // Channels now playing one of the game's bleats.
    int bleatsPlaying() {
        int playing = 0;
        for (int channel = 0; channel < Mix_AllocateChannels(-1); ++channel) {
            if (!Mix_Playing(channel)) continue;
            for (Mix_Chunk *bleat : game->sounds->chunks) {
                playing += bleat != nullptr && Mix_GetChunk(channel) == bleat;
            }
        }
        return playing;
    }

    static constexpr Uint32 frameTime = 10;
};

TEST_F(SilenceTest, WithEveryChannelBusyBleatsAreDroppedAndTheSeriesPlaysAlike) {
    int framesWithBleats = 0;
    const SeriesRun heard = playSeriesAt(0, frameTime, plannedDelays(),
                                         [&] { framesWithBleats += bleatsPlaying() > 0; });
    ASSERT_GT(framesWithBleats, 0) << "no sheep bleated in the series: nothing to drop";

    // Every channel loops silence for as long as the test runs.
    static Sint16 silence[2048] = {};
    Mix_Chunk *filler = Mix_QuickLoad_RAW(reinterpret_cast<Uint8 *>(silence), sizeof silence);
    ASSERT_NE(filler, nullptr) << Mix_GetError();
    const int channels = Mix_AllocateChannels(-1);
    for (int channel = 0; channel < channels; ++channel) {
        ASSERT_EQ(Mix_PlayChannel(channel, filler, -1), channel) << Mix_GetError();
    }
    int framesWithAChannelTaken = 0;
    const SeriesRun busy = playSeriesAt(0, frameTime, plannedDelays(), [&] {
        for (int channel = 0; channel < channels; ++channel) {
            framesWithAChannelTaken += Mix_GetChunk(channel) != filler || !Mix_Playing(channel);
        }
    });
    EXPECT_EQ(framesWithAChannelTaken, 0);
    const std::string difference = firstDifference(heard, busy);
    EXPECT_TRUE(difference.empty()) << difference;
    Mix_HaltChannel(-1);
    Mix_FreeChunk(filler);
}

TEST_F(SilenceTest, WithoutSoundFilesTheSeriesPlaysAlikeInSilence) {
    const SeriesRun heard = playSeriesAt(0, frameTime, plannedDelays());
    const std::string folder = copyOfData({"bleat3.wav", "bleat4.wav", "bleat5.wav"});
    int framesWithSound = 0;
    const SeriesRun silent = playSeriesAt(
        0, frameTime, plannedDelays(), [&] { framesWithSound += Mix_Playing(-1) > 0; }, folder);
    std::filesystem::remove_all(folder);
    for (Mix_Chunk *bleat : game->sounds->chunks) EXPECT_EQ(bleat, nullptr);
    EXPECT_EQ(framesWithSound, 0);
    const std::string difference = firstDifference(heard, silent);
    EXPECT_TRUE(difference.empty()) << difference;
}

}  // namespace
