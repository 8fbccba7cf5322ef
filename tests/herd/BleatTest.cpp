/*
 * Checks which sound files the bleats come from, how they are handed to the mixer, and what
 * becomes of a bleat the mixer can't play. The fixture loads the sounds and clears the record of
 * mixer calls before each test. A test then plays bleats, directly or through a herd's updates,
 * and reads from playCalls() what was asked of the mixer and what it answered.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <memory>

#include "BleatSounds.h"
#include "Herd.h"
#include "HerdFixture.h"

namespace {

using BleatTest = HerdFixture;

TEST_F(BleatTest, TheThreeBleatsLoadInOrderAndEachPlaysOnceOnTheFirstFreeChannel) {
    const char *files[3] = {"bleat3.wav", "bleat4.wav", "bleat5.wav"};
    for (int i = 0; i < 3; ++i) {
        Mix_Chunk *own = Mix_LoadWAV(files[i]);
        ASSERT_NE(own, nullptr) << files[i] << ": " << Mix_GetError();
        Mix_Chunk *loaded = sounds->chunks[i];
        ASSERT_NE(loaded, nullptr) << "bleat " << i;
        EXPECT_EQ(loaded->alen, own->alen) << "bleat " << i << " should be " << files[i];
        // The equal lengths are tested again here because a failed EXPECT_EQ carries on: memcmp
        // must not read past the shorter buffer.
        EXPECT_TRUE(loaded->alen == own->alen &&
                    std::memcmp(loaded->abuf, own->abuf, own->alen) == 0)
            << "bleat " << i << " should be " << files[i];
        Mix_FreeChunk(own);
    }

    for (int i = 0; i < 3; ++i) {
        playCalls().clear();
        sounds->play(i);
        ASSERT_EQ(playCalls().size(), 1u) << "bleat " << i;
        const PlayCall &call = playCalls()[0];
        EXPECT_EQ(call.chunk, sounds->chunks[i]) << "bleat " << i;
        EXPECT_EQ(call.channel, -1) << "bleat " << i;
        EXPECT_EQ(call.loops, 0) << "bleat " << i;
        EXPECT_EQ(call.ticks, -1) << "bleat " << i;
        EXPECT_GE(call.result, 0) << "bleat " << i << ": " << Mix_GetError();
    }
}

TEST_F(BleatTest, WithEveryChannelBusyABleatIsDroppedAndTakesNoChannel) {
    Mix_Chunk *filler = sounds->chunks[0];
    const int channels = Mix_AllocateChannels(-1);
    ASSERT_GT(channels, 0);
    for (int channel = 0; channel < channels; ++channel) {
        // Looped without end (-1), the filler can't run out and free a channel before the bleats
        // are tried.
        ASSERT_EQ(Mix_PlayChannel(channel, filler, -1), channel) << Mix_GetError();
    }
    playCalls().clear();

    sounds->play(1);
    sounds->play(2);

    ASSERT_EQ(playCalls().size(), 2u);
    for (const PlayCall &call : playCalls()) EXPECT_EQ(call.result, -1);
    for (int channel = 0; channel < channels; ++channel) {
        EXPECT_EQ(Mix_GetChunk(channel), filler) << "channel " << channel << " was taken over";
    }
}

// A game without its bleats still plays: the sheep stay silent, and nothing fails.
TEST_F(BleatTest, MissingBleatsLeaveEmptySlotsThatPlayNothing) {
    const std::string folder = folderWith({"eating.bmp", "running.bmp", "sleeping.bmp", "zzz.bmp"});
    ASSERT_EQ(chdir(folder.c_str()), 0) << folder;
    BleatSounds silent;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(silent.chunks[i], nullptr) << "bleat " << i;

    for (int i = 0; i < 3; ++i) silent.play(i);
    // A grazing sheep that draws a bleat in its first frame.
    Herd herd(1, &silent);
    // Scripted only after the herd is built, so the draws of its construction don't use up these
    // numbers.
    randSeam().script({0, 1, 2});
    for (int frame = 0; frame < 3; ++frame) {
        clock().advance(16);
        herd.update();
    }

    // Three calls come from the direct plays and three from the herd's updates.
    ASSERT_EQ(playCalls().size(), 6u);
    for (const PlayCall &call : playCalls()) {
        EXPECT_EQ(call.chunk, nullptr);
        EXPECT_EQ(call.result, -1);
    }
    EXPECT_EQ(Mix_Playing(-1), 0);
}

}  // namespace
