/*
 * Takes a sheep through its whole cycle: it grazes, runs, ends up asleep or escaped, and grazes
 * again after a reset. The tests set the time and script the random draws, then call update and
 * compare exact positions, frames and sounds with worked-out values. Clock, random source and
 * record of played sounds are reached through the fixture and outlive a single sheep, so loops
 * that build several sheep put back what they measure. Building a sheep takes three draws itself,
 * so a script meant for updates has to be set after the constructor has run.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "HerdFixture.h"
#include "Sheep.h"

namespace {

using SheepTest = HerdFixture;

const char *nameOf(SheepState state) {
    switch (state) {
        case Eating:
            return "grazing";
        case Running:
            return "running";
        case Sleeping:
            return "sleeping";
        case Escaped:
            return "escaped";
    }
    // Reached only by a value that is none of the four states, so that a corrupted state still
    // prints in a failure message.
    return "?";
}

// Everything about a sheep that a call could change, as text, so that a failing comparison shows
// both sides.
std::string describe(const Sheep &sheep) {
    std::ostringstream out;
    // Hidden sprites are written out too, so a call that moves or restarts a sprite not on show
    // still changes the text.
    auto sprite = [&](const char *name, const ZemSprite &s) {
        out << name << (s.isVisible() ? " shown" : " hidden") << " at (" << s.x << ", " << s.y
            << ") v (" << s.vx << ", " << s.vy << ") frame " << s.getFrame() << " every "
            << s.frameInterval << " ms; ";
    };
    out << nameOf(sheep.state()) << "; current "
        << (sheep.currentSprite == sheep.eatingSprite.get()    ? "eating"
            : sheep.currentSprite == sheep.runningSprite.get() ? "running"
                                                               : "sleeping")
        << "; ";
    sprite("eating", *sheep.eatingSprite);
    sprite("running", *sheep.runningSprite);
    sprite("sleeping", *sheep.sleepingSprite);
    return out.str();
}

TEST_F(SheepTest, ANewSheepGrazesInItsRowShowingItsEatingSpriteKeyedOut) {
    Sheep sheep(36, sounds.get());
    EXPECT_EQ(sheep.state(), Eating);
    EXPECT_EQ(sheep.currentSprite, sheep.eatingSprite.get());
    EXPECT_GE(sheep.getX(), 0);
    EXPECT_LE(sheep.getX(), 9);
    EXPECT_EQ(sheep.getY(), 36);
    EXPECT_TRUE(sheep.eatingSprite->isVisible());
    EXPECT_FALSE(sheep.runningSprite->isVisible());
    EXPECT_FALSE(sheep.sleepingSprite->isVisible());
    // At rest on its sleeping pose, with no frame steps to take.
    EXPECT_EQ(sheep.sleepingSprite->getFrame(), 6u);
    EXPECT_EQ(sheep.sleepingSprite->frameInterval, 0u);

    // Needed only for comparison: each sheep must hold its own sheets, not ones shared with
    // another sheep.
    Sheep other(0, sounds.get());
    struct Look {
        const char *what;
        ZemSprite *sprite, *otherSheeps;
        unsigned frames;
    };
    const Look looks[] = {
        {"eating", sheep.eatingSprite.get(), other.eatingSprite.get(), 15},
        {"running", sheep.runningSprite.get(), other.runningSprite.get(), 9},
        {"sleeping", sheep.sleepingSprite.get(), other.sleepingSprite.get(), 7},
    };
    for (const Look &look : looks) {
        EXPECT_EQ(look.sprite->frameCount, look.frames) << look.what;
        EXPECT_EQ(look.sprite->getWidth(), 64) << look.what;
        EXPECT_EQ(look.sprite->getHeight(), 48) << look.what;
        EXPECT_EQ(look.sprite->colorKey, mapped(106, 76, 48)) << look.what;
        EXPECT_NE(look.sprite->sheet, look.otherSheeps->sheet) << look.what << " picture is shared";
    }

    // What the player sees: the grazing frame where it is opaque, the meadow where it is keyed.
    const Uint32 meadow = mapped(0, 128, 0);
    // The meadow has to be on the screen before update draws, because keyed pixels are recognised
    // by the background left showing through.
    fillScreen(meadow);
    sheep.update();
    // Read after the update, so that it is the frame just drawn. Rows are 64 pixels long: pixel
    // (3, 2) is at 2 * 64 + 3 = 131.
    const std::vector<Uint32> frame = pixelsOf(sheep.eatingSprite->frameSurface);
    int wrong = 0, opaque = 0;
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 64; ++x) {
            const Uint32 painted = frame[y * 64 + x];
            const bool keyed = painted == sheep.eatingSprite->colorKey;
            opaque += !keyed;
            const Uint32 shown = pixel(sheep.getX() + x, 36 + y);
            // The increment runs only on a mismatch, so every wrong pixel is counted but just the
            // first is described, instead of up to 3072 messages.
            if (shown != (keyed ? meadow : painted) && wrong++ == 0) {
                ADD_FAILURE() << "at (" << x << ", " << y << ") of the frame: shown " << shown
                              << ", painted " << painted << (keyed ? " (keyed)" : "");
            }
        }
    }
    EXPECT_EQ(wrong, 0);
    // A frame made up entirely of the key colour would pass the comparison above, showing nothing
    // but meadow.
    EXPECT_GT(opaque, 0) << "the frame shows no sheep";
}

// The draws are reduced as frame = draw % 15, interval = draw % 90 + 70 and x = draw % 10. So 14,
// 89, 9 give the largest values, 14, 159 and 9, and 15, 90, 10 wrap round to the smallest, 0, 70
// and 0. The largest draw, 2147483647, leaves 7, 37 and 7, hence frame 7, 107 ms and x 7.
TEST_F(SheepTest, RandomDrawsGiveTheStartingFrameThenTheFrameIntervalThenTheX) {
    struct Case {
        std::vector<int> draws;
        unsigned frame;
        Uint32 interval;
        int x;
    };
    const Case cases[] = {
        {{0, 0, 0}, 0, 70, 0},
        {{14, 89, 9}, 14, 159, 9},
        {{15, 90, 10}, 0, 70, 0},
        {{7, 45, 4}, 7, 115, 4},
        {{2147483647, 2147483647, 2147483647}, 7, 107, 7},
    };
    for (const Case &c : cases) {
        // Starts the count again, so that the three calls expected below are this sheep's alone.
        randSeam().reset();
        randSeam().script(c.draws);
        Sheep sheep(54, sounds.get());
        const std::string draws = ::testing::PrintToString(c.draws);
        EXPECT_EQ(randSeam().calls(), 3u) << draws;
        EXPECT_EQ(sheep.eatingSprite->getFrame(), c.frame) << draws;
        EXPECT_EQ(sheep.eatingSprite->frameInterval, c.interval) << draws;
        EXPECT_EQ(sheep.getX(), c.x) << draws;
        EXPECT_EQ(sheep.getY(), 54) << draws;
    }

    // Unscripted, two sheep and a reset follow the library's sequence from srand(1).
    const std::vector<int> v = librarySequence(7);
    Sheep first(0, sounds.get());
    Sheep second(18, sounds.get());
    first.reset(36);
    EXPECT_EQ(randSeam().values(), v);
    EXPECT_EQ(first.eatingSprite->getFrame(), unsigned(v[0] % 15));
    EXPECT_EQ(first.eatingSprite->frameInterval, Uint32(v[1] % 90 + 70));
    EXPECT_EQ(second.eatingSprite->getFrame(), unsigned(v[3] % 15));
    EXPECT_EQ(second.eatingSprite->frameInterval, Uint32(v[4] % 90 + 70));
    EXPECT_EQ(second.getX(), v[5] % 10);
    EXPECT_EQ(first.getX(), v[6] % 10);
    EXPECT_EQ(first.getY(), 36);
}

TEST_F(SheepTest, EveryRunStartsFromTheGrazingPlaceAt10PxPerStepGaining1Point6) {
    Sheep sheep(90, sounds.get());
    for (int run = 0; run < 2; ++run) {
        // Read again for each run, since the reset at the end of the loop draws a new x.
        const int x0 = sheep.getX();
        advanceTo(1000 + 5000 * run);
        sheep.startRunning();
        EXPECT_EQ(sheep.state(), Running) << "run " << run;
        EXPECT_EQ(sheep.currentSprite, sheep.runningSprite.get()) << "run " << run;
        EXPECT_TRUE(sheep.runningSprite->isVisible()) << "run " << run;
        EXPECT_FALSE(sheep.eatingSprite->isVisible()) << "run " << run;
        EXPECT_EQ(sheep.getX(), x0) << "run " << run;
        EXPECT_EQ(sheep.getY(), 90) << "run " << run;
        EXPECT_EQ(sheep.runningSprite->frameInterval, 10u) << "run " << run;
        EXPECT_EQ(sheep.runningSprite->moveInterval, 20u) << "run " << run;
        EXPECT_EQ(sheep.runningSprite->accelerationInterval, 20u) << "run " << run;
        EXPECT_FLOAT_EQ(sheep.runningSprite->getAccelerationX(), 1.6f) << "run " << run;

        // The running sprite's clocks are not restarted: after a long wait the first update
        // already steps.
        const float expected[] = {10.0f, 21.6f, 34.8f, 49.6f};
        // Distances from x0, not step lengths: the steps are 10, 11.6, 13.2 and 14.8 px. The
        // second run must go through the same list, so startRunning has to put the speed back to
        // 10 rather than carry on from what the first run reached.
        for (float distance : expected) {
            sheep.update();
            EXPECT_FLOAT_EQ(sheep.runningSprite->x, x0 + distance)
                << "run " << run << " at " << clock().now();
            // One millisecond beyond the 20 ms intervals, so that each update takes one movement
            // step and one acceleration step.
            clock().advance(21);
        }
        sheep.fallAsleep();
        sheep.reset(90);
    }
}

TEST_F(SheepTest, CallsThatMustNotChangeTheSheep) {
    struct Case {
        const char *what;
        SheepState from;
        void (Sheep::*call)();
    };
    const Case cases[] = {
        {"startRunning on a running sheep", Running, &Sheep::startRunning},
        {"startRunning on a sleeping sheep", Sleeping, &Sheep::startRunning},
        {"startRunning on an escaped sheep", Escaped, &Sheep::startRunning},
        {"fallAsleep on a grazing sheep", Eating, &Sheep::fallAsleep},
        {"fallAsleep on a sleeping sheep", Sleeping, &Sheep::fallAsleep},
    };
    for (const Case &c : cases) {
        clock().reset(0);
        Sheep sheep(72, sounds.get());
        bringTo(sheep, c.from);
        // Some way into the state: the run has gathered speed, the sleep has come to rest.
        const int frames = c.from == Running ? 3 : 60;
        // Three steps cover about 35 px, well short of the edge, whereas sixty would take a
        // running sheep past 320. For a sleeping sheep, sixty frames are 1260 ms, longer than the
        // 655 ms it takes to reach its last frame.
        for (int frame = 0; frame < frames; ++frame) {
            clock().advance(21);
            sheep.update();
        }
        // Without this, a sheep that had drifted into another state could pass for the wrong
        // reason.
        ASSERT_EQ(sheep.state(), c.from) << c.what;
        // No update comes between the two descriptions, so any difference is due to the call
        // alone.
        const std::string before = describe(sheep);
        (sheep.*c.call)();
        EXPECT_EQ(describe(sheep), before) << c.what;
    }
}

// The edge itself counts as escaped: 310 + 10 = 320 is out, while 309.9 + 10 = 319.9 is still
// running and getX cuts it down to 319. Starting at 400 shows that a sheep already beyond the edge
// escapes as well.
TEST_F(SheepTest, ARunningSheepEscapesInTheUpdateThatTakesItsXTo320) {
    struct Case {
        float xBefore;  // one movement step of 10 px ahead
        SheepState after;
        int xAfter;
    };
    const Case cases[] = {
        {309.9f, Running, 319},
        {310.0f, Escaped, 0},
        {400.0f, Escaped, 0},
    };
    for (const Case &c : cases) {
        clock().reset(0);
        Sheep sheep(126, sounds.get());
        sheep.startRunning();
        // Placed by hand because a run there would gather speed; the next step is then still
        // exactly the first one, 10 px.
        sheep.runningSprite->x = c.xBefore;
        clock().advance(21);
        sheep.update();
        EXPECT_EQ(sheep.state(), c.after) << "from x " << c.xBefore;
        EXPECT_EQ(sheep.getX(), c.xAfter) << "from x " << c.xBefore;
        if (c.after != Escaped) continue;
        EXPECT_EQ(sheep.runningSprite->getVelocityX(), 0.0f) << "from x " << c.xBefore;
        EXPECT_EQ(sheep.runningSprite->moveInterval, 0u) << "from x " << c.xBefore;

        // Out of play until the next reset, whatever further updates come. (Its acceleration
        // still steps, but with no movement interval the sheep stays where it is.)
        for (int frame = 0; frame < 50; ++frame) {
            EXPECT_EQ(sheep.currentSprite, sheep.runningSprite.get()) << "frame " << frame;
            EXPECT_FALSE(sheep.runningSprite->isVisible()) << "frame " << frame;
            EXPECT_EQ(sheep.runningSprite->x, 0.0f) << "frame " << frame;
            EXPECT_EQ(sheep.runningSprite->y, 0.0f) << "frame " << frame;
            ASSERT_EQ(sheep.state(), Escaped) << "frame " << frame;
            fillScreen(0);
            clock().advance(21);
            sheep.update();
        }
        EXPECT_EQ(pixelsOtherThan(0, 0, 0, 320, 240), 0) << "an escaped sheep was drawn";

        // Reset brings an escaped sheep back as it does a sleeping one, with a newly drawn x of 0
        // to 9 in the given row.
        sheep.reset(126);
        EXPECT_EQ(sheep.state(), Eating);
        EXPECT_TRUE(sheep.eatingSprite->isVisible());
        EXPECT_LE(sheep.getX(), 9);
        EXPECT_EQ(sheep.getY(), 126);
    }
}

// Coming to rest sets the frame interval to 0, which stops the stepping. The second sleep
// therefore passes only if fallAsleep goes back to frame 0 and restores the interval.
TEST_F(SheepTest, FallingAsleepPlaysFrames0To6OnceAndRestsOn6AfterEveryRun) {
    Sheep sheep(108, sounds.get());
    for (int sleep = 0; sleep < 2; ++sleep) {
        const Uint32 start = 1000 + 5000 * sleep;
        advanceTo(start - 100);
        sheep.startRunning();
        sheep.update();
        advanceTo(start);
        const int x = sheep.getX();
        sheep.fallAsleep();
        EXPECT_EQ(sheep.state(), Sleeping) << "sleep " << sleep;
        EXPECT_EQ(sheep.getX(), x) << "sleep " << sleep;
        EXPECT_EQ(sheep.getY(), 108) << "sleep " << sleep;
        EXPECT_TRUE(sheep.sleepingSprite->isVisible()) << "sleep " << sleep;
        EXPECT_FALSE(sheep.runningSprite->isVisible()) << "sleep " << sleep;

        // Frames in the order shown, and when each came (ms after falling asleep); the sprite's
        // clock was not restarted, so the first step comes with the first update.
        std::vector<unsigned> frames = {sheep.sleepingSprite->getFrame()};
        std::vector<Uint32> when = {0};
        // Runs far beyond the last step at 655 ms, so that an animation starting over would add an
        // eighth entry.
        for (Uint32 t = 0; t < 3000; ++t) {
            sheep.update();
            if (sheep.sleepingSprite->getFrame() != frames.back()) {
                frames.push_back(sheep.sleepingSprite->getFrame());
                when.push_back(t);
            }
            clock().advance(1);
        }
        EXPECT_EQ(frames, (std::vector<unsigned>{0, 1, 2, 3, 4, 5, 6})) << "sleep " << sleep;
        EXPECT_EQ(when, (std::vector<Uint32>{0, 0, 131, 262, 393, 524, 655})) << "sleep " << sleep;
        EXPECT_EQ(sheep.sleepingSprite->frameInterval, 0u) << "sleep " << sleep;
        EXPECT_EQ(sheep.getX(), x) << "sleep " << sleep;
        sheep.reset(108);
    }
}

TEST_F(SheepTest, BleatChancesComeAtMostOncePer16MsAcrossTheWrapOfTheClock) {
    // Besides zero, the clock starts 8 ms before it wraps to 0 and 8 ms before its top bit is set,
    // where a signed or plain "later than" comparison would go wrong.
    const Uint32 starts[] = {0, 0xFFFFFFF8u, 0x7FFFFFF8u};
    for (Uint32 start : starts) {
        clock().reset(start);
        Sheep sheep(0, sounds.get());
        // Comes after the constructor, whose three draws would otherwise be counted and recorded
        // with those of the updates.
        randSeam().reset();
        playCalls().clear();
        // Every draw a bleat: each bleat chance is heard.
        randSeam().script(std::vector<int>(1000, 0));
        for (int frame = 0; frame < 1000; ++frame) {
            sheep.update();
            clock().advance(1);
        }
        // A grazing sheep draws in every update, even when it is too soon to bleat: 1000 draws,
        // though only 63 of them, at 0, 16 and so on to 992 ms, fall on a chance.
        EXPECT_EQ(randSeam().calls(), 1000u) << "one draw per grazing frame, from " << start;
        std::vector<Uint32> heard;
        // Unsigned subtraction gives the elapsed time across the wrap too: a call at 8 with a
        // start of 0xFFFFFFF8 comes out as 16.
        for (const PlayCall &call : playCalls()) heard.push_back(call.time - start);
        std::vector<Uint32> chances;
        for (Uint32 t = 0; t < 1000; t += 16) chances.push_back(t);
        EXPECT_EQ(heard, chances) << "from " << start;
    }
}

// The draw is taken modulo 6000, and a remainder of 0, 1 or 2 is also the index of the sound. So
// 12002 leaves 2 and plays the third sound, while 2147483647 leaves 5647 and stays silent.
TEST_F(SheepTest, AGrazingSheepBleatsOnlyWhenItDraws0To2InABleatChance) {
    struct Case {
        int draw;
        int sound;  // -1: silent
    };
    const Case cases[] = {
        {0, 0},    {1, 1},    {2, 2},     {3, -1},    {5999, -1},       {6000, 0},
        {6001, 1}, {6002, 2}, {6003, -1}, {12002, 2}, {2147483647, -1},
    };
    Sheep sheep(144, sounds.get());
    for (const Case &c : cases) {
        // A full 16 ms since the previous case, so that each case is a chance and silence can only
        // come from the draw.
        clock().advance(16);
        playCalls().clear();
        randSeam().script({c.draw});
        sheep.update();
        if (c.sound < 0) {
            EXPECT_TRUE(playCalls().empty()) << "draw " << c.draw;
            continue;
        }
        ASSERT_EQ(playCalls().size(), 1u) << "draw " << c.draw;
        EXPECT_EQ(playCalls()[0].chunk, sounds->chunks[c.sound]) << "draw " << c.draw;
    }
}

TEST_F(SheepTest, TheFirstGrazingFrameAfterAResetIsABleatChance) {
    Sheep sheep(162, sounds.get());
    // Silent, then a bleat too soon after it, then reset's x, then a bleat.
    randSeam().script({3, 0, 4, 0});
    clock().advance(100);
    sheep.update();  // a chance, but silent
    clock().advance(5);
    sheep.update();  // too soon: no chance
    EXPECT_TRUE(playCalls().empty());
    sheep.reset(162);
    // The clock still stands at 105, only 5 ms after the last chance, so this bleat is heard only
    // because reset ended the wait.
    sheep.update();
    ASSERT_EQ(playCalls().size(), 1u);
    EXPECT_EQ(playCalls()[0].time, 105u);
}

TEST_F(SheepTest, OnlyAGrazingSheepBleatsOrDrawsRandomNumbers) {
    for (SheepState state : {Running, Sleeping, Escaped}) {
        clock().reset(0);
        Sheep sheep(180, sounds.get());
        bringTo(sheep, state);
        // Done once the sheep is in its state, since building it draws numbers and the grazing
        // before it may do so too.
        randSeam().reset();
        // Zeros would make a grazing sheep bleat at every chance, and the updates come 16 ms
        // apart, so silence here is due to the state. The running sheep gets past 320 within these
        // 1600 ms, so its case also covers the change to escaped.
        randSeam().script(std::vector<int>(100, 0));
        playCalls().clear();
        for (int frame = 0; frame < 100; ++frame) {
            clock().advance(16);
            sheep.update();
        }
        EXPECT_EQ(randSeam().calls(), 0u) << nameOf(state);
        EXPECT_TRUE(playCalls().empty()) << nameOf(state);
    }
}

}  // namespace
