/*
 * Checks how a sprite steps through its frames and how its stack of saved animation settings
 * decides what follows when a range ends. Tests build a strip whose frames have known colours,
 * change range and timing, then either call advanceFrame directly or move the test clock and call
 * update. RecordingSprite logs each hook call in calls, which tests clear before the stretch they
 * measure. Setting a range saves nothing by itself; the timing call that follows pushes the
 * setting, so the order of the two matters.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "SpriteTest.h"

namespace {

class SpriteAnimationTest : public SpriteTest {
  protected:
    // A sprite of `count` frames, frame k painted frameColour(k).
    std::unique_ptr<RecordingSprite> strip(unsigned count) {
        // The count is part of the name, so strips of different lengths get files of their own.
        const std::string file = writeStrip("frames" + std::to_string(count) + ".bmp", 2, 2, count);
        return std::make_unique<RecordingSprite>(file.c_str(), count);
    }

    // The frame shown after each of `steps` animation steps.
    static std::vector<unsigned> framesAfterSteps(ZemSprite &sprite, int steps) {
        std::vector<unsigned> frames;
        for (int i = 0; i < steps; ++i) {
            // Steps directly, without the clock, so the intervals set by the cases do not affect
            // how many steps are taken.
            sprite.advanceFrame();
            frames.push_back(sprite.getFrame());
        }
        return frames;
    }
};

// A fresh sprite has a frame interval of 0, which means stopped: 50 updates over 800 ms bring no
// step and no hook call.
TEST_F(SpriteAnimationTest, AFreshSpriteStaysOnFrameZero) {
    auto sprite = strip(9);
    for (int i = 0; i < 50; ++i) {
        clock().advance(16);
        sprite->update();
    }
    EXPECT_EQ(sprite->getFrame(), 0u);
    EXPECT_TRUE(sprite->calls.empty());
}

TEST_F(SpriteAnimationTest, StepsFollowTheStackOfSavedSettings) {
    // On a full stack: the replacing setting's one pass, then the entries beneath it from the
    // top down, frames 2 and 1 on a stack of four, then the loop at its saved frame 0.
    std::vector<unsigned> fullStackSteps = {6};
    // With a depth of four the loop adds 2, 1 and 0, so the whole list is 6, 2, 1, 0, 1.
    for (int frame = animationStackDepth - 2; frame >= 0; --frame) {
        fullStackSteps.push_back(static_cast<unsigned>(frame));
    }
    fullStackSteps.push_back(1);
    // One stack scenario: setUp runs on a new strip of `frames` frames, and the length of `shown`
    // is also the number of steps taken.
    struct Case {
        const char *what;
        unsigned frames;
        std::function<void(ZemSprite &)> setUp;
        std::vector<unsigned> shown;  // after each step
        int top;                      // animationTop after the steps
    };
    const Case cases[] = {
        {"a loop over all frames repeats without end",
         9,
         [](ZemSprite &s) { s.setFrameInterval(100); },
         {1, 2, 3, 4, 5, 6, 7, 8, 0, 1},
         0},
        {"a loop drops every entry above it",
         9,
         [](ZemSprite &s) {
             // Two finite settings are pushed first; the loop set after them leaves the stack with
             // entry 0 alone.
             s.setAnimationTiming(100, 3);
             s.setAnimationTiming(100, 3);
             s.setFrameInterval(100);
         },
         {1, 2},
         0},
        {"two passes over a loop resume the loop at the frame saved with it",
         10,
         [](ZemSprite &s) {
             s.setFrameInterval(100);  // saved at frame 0
             s.advanceFrame();
             s.advanceFrame();
             s.advanceFrame();
             // The loop has moved on to frame 3 by now, but its entry still says 0. The range
             // starts at 5, shows 6 and 7, then 5, 6 and 7 again, and the step after that returns
             // to 0, not 3.
             s.setFrameRange(5, 7);
             s.setAnimationTiming(100, 2);
         },
         {6, 7, 5, 6, 7, 0, 1},
         0},
        {"a full stack replaces its top entry, which is lost", 10,
         [](ZemSprite &s) {
             s.setFrameInterval(100);
             // One-frame settings on frames 1, 2, ... fill the stack above the loop.
             for (int frame = 1; frame < animationStackDepth; ++frame) {
                 // On a stack of four, frames 1, 2 and 3 take entries 1, 2 and 3, each saved with
                 // its own frame.
                 s.setFrameRange(frame, frame);
                 s.setAnimationTiming(100, 1);
             }
             // The stack is full here, so this setting takes the place of the top entry. That is
             // why frame 3 is absent from the expected steps on a stack of four.
             s.setFrameRange(5, 6);
             s.setAnimationTiming(100, 1);  // replaces the entry of the last of them
         },
         fullStackSteps, 0},
        {"a finite setting with nothing beneath stays in force, past the range once",
         10,
         [](ZemSprite &s) {
             // Removes the fresh entry, so the finite setting becomes the only one. When its pass
             // ends there is nothing to restore: frame 5 stays up for one step, and the range then
             // starts again at 2. The stack is empty by then, so later passes go straight from 4
             // to 2.
             s.popAnimation();
             s.setFrameRange(2, 4);
             s.setAnimationTiming(100, 1);
         },
         {3, 4, 5, 2, 3, 4, 2},
         -1},
        {"... where the frame past the range is clamped to the sprite's last",
         5,
         [](ZemSprite &s) {
             // Same course as the case above, but a strip of five ends at frame 4, so the step
             // past the range shows 4 a second time.
             s.popAnimation();
             s.setFrameRange(2, 4);
             s.setAnimationTiming(100, 1);
         },
         {3, 4, 4, 2, 3, 4, 2},
         -1},
        {"a finite setting over the fresh one falls back to frame 0, stopped",
         6,
         [](ZemSprite &s) {
             // The fresh entry remains beneath, saved at frame 0 with interval 0; the pass over 3
             // and 4 ends by restoring it.
             s.setFrameRange(3, 4);
             s.setAnimationTiming(100, 1);
         },
         {4, 0},
         0},
    };
    for (const Case &c : cases) {
        auto sprite = strip(c.frames);
        c.setUp(*sprite);
        // Some setups take steps themselves, and their hook calls must not count towards one call
        // per step.
        sprite->calls.clear();
        EXPECT_EQ(framesAfterSteps(*sprite, static_cast<int>(c.shown.size())), c.shown) << c.what;
        EXPECT_EQ(sprite->animationTop, c.top) << c.what;
        EXPECT_EQ(sprite->calls.size(), c.shown.size()) << c.what << ": one hook call per step";
        // The surface to be drawn must agree with the frame number after the last step, clamped or
        // restored frames included.
        EXPECT_EQ(sprite->frameSurface, sprite->frames[sprite->getFrame()]) << c.what;
    }
}

TEST_F(SpriteAnimationTest, FinitePassesCountDownBelowZeroWithNothingBeneath) {
    auto sprite = strip(10);
    sprite->popAnimation();
    sprite->setFrameRange(2, 4);
    sprite->setAnimationTiming(100, 1);
    // These steps show 3, 4 and 5, and the end of the pass takes the count from 1 to 0. Each later
    // return to frame 2 takes off one more, so the count goes negative and the range keeps
    // repeating.
    framesAfterSteps(*sprite, 3);
    EXPECT_EQ(sprite->loopsLeft, 0);
    framesAfterSteps(*sprite, 3);
    EXPECT_EQ(sprite->loopsLeft, -1);
    framesAfterSteps(*sprite, 3);
    EXPECT_EQ(sprite->loopsLeft, -2);
}

TEST_F(SpriteAnimationTest, TheSleepingSheepPlaysItsFramesOnceThenRestsOnTheLast) {
    auto sprite = strip(7);
    // The resting state has to be saved first: a loop on frame 6 with interval 0. The single pass
    // over 0 to 6 is pushed above it, and when that pass ends the sprite falls back to frame 6 and
    // stops, which gives the second 6 below.
    sprite->setFrameRange(6, 6);
    sprite->setFrameInterval(0);
    sprite->setFrameRange(0, 6);
    sprite->setAnimationTiming(130, 1);
    std::vector<unsigned> shown;
    // 200 updates of 10 ms make 2000 ms, well over the seven steps of about 130 ms each.
    for (int i = 0; i < 200; ++i) {
        clock().advance(10);
        sprite->update();
        if (!sprite->calls.empty()) shown.push_back(sprite->getFrame());
        // Cleared after each update, so a frame is listed only when a step took place in that
        // update.
        sprite->calls.clear();
    }
    EXPECT_EQ(shown, (std::vector<unsigned>{1, 2, 3, 4, 5, 6, 6}));
    EXPECT_EQ(sprite->frameInterval, 0u);
    EXPECT_TRUE(sprite->isVisible());
}

TEST_F(SpriteAnimationTest, PopOnOneEntryEmptiesTheStackAndChangesNoSetting) {
    auto sprite = strip(6);
    sprite->setFrameRange(2, 4);
    sprite->popAnimation();
    EXPECT_EQ(sprite->animationTop, -1);
    EXPECT_EQ(sprite->getFrame(), 2u);
    EXPECT_EQ(sprite->firstFrame, 2u);
    EXPECT_EQ(sprite->lastFrame, 4u);
    sprite->popAnimation();  // empty: nothing at all
    EXPECT_EQ(sprite->animationTop, -1);
    EXPECT_EQ(sprite->getFrame(), 2u);
    // On an empty stack the timing call writes entry 0, and it saves the range and frame set
    // before the pops, which changed neither.
    sprite->setAnimationTiming(50, 2);
    EXPECT_EQ(sprite->animationTop, 0);
    EXPECT_EQ(sprite->animationStack[0].frame, 2u);
    EXPECT_EQ(sprite->animationStack[0].loopsLeft, 2);
    EXPECT_EQ(sprite->animationStack[0].frameInterval, 50u);
}

TEST_F(SpriteAnimationTest, FrameRangeIsClampedAndSavesNothing) {
    struct Case {
        unsigned first, last, expectedFirst, expectedLast;
    };
    // The strip has 15 frames, so 14 is the highest index. A last frame below the first is raised
    // to it, as 5..2 becomes 5..5, and a range wholly beyond the strip shrinks to 14..14.
    const Case cases[] = {
        {5, 2, 5, 5}, {20, 30, 14, 14}, {3, 40, 3, 14}, {0, 0, 0, 0}, {14, 14, 14, 14},
    };
    for (const Case &c : cases) {
        auto sprite = strip(15);
        sprite->setFrameRange(c.first, c.last);
        EXPECT_EQ(sprite->firstFrame, c.expectedFirst) << c.first << ".." << c.last;
        EXPECT_EQ(sprite->lastFrame, c.expectedLast) << c.first << ".." << c.last;
        EXPECT_EQ(sprite->getFrame(), c.expectedFirst) << c.first << ".." << c.last;
        EXPECT_EQ(sprite->animationTop, 0) << c.first << ".." << c.last;
        // Still the entry of the fresh sprite with its full range, which shows that the new range
        // was not saved.
        EXPECT_EQ(sprite->animationStack[0].lastFrame, 14u) << c.first << ".." << c.last;
    }
}

TEST_F(SpriteAnimationTest, OneShotShowsPlaysThenHidesAndStops) {
    struct Case {
        unsigned frames;
        int loops;
        std::vector<unsigned> shown;
    };
    // The frame playOnce starts on, 2, is not listed because it takes no step. The last step lands
    // one past the range, on 6, or on 5 where the strip has only six frames. Zero loops play the
    // range once, just as one does.
    const Case cases[] = {
        {10, 1, {3, 4, 5, 6}},
        {6, 1, {3, 4, 5, 5}},
        {10, 0, {3, 4, 5, 6}},
        {10, 2, {3, 4, 5, 2, 3, 4, 5, 6}},
    };
    for (const Case &c : cases) {
        auto sprite = strip(c.frames);
        sprite->hide();
        sprite->setVelocity(2, 3);
        sprite->setMoveInterval(20);
        sprite->setAccelerationInterval(20);
        sprite->playOnce(2, 5, 100, c.loops);
        const std::string what =
            std::to_string(c.frames) + " frames, loops " + std::to_string(c.loops);
        EXPECT_TRUE(sprite->isVisible()) << what;
        EXPECT_EQ(sprite->getFrame(), 2u) << what;
        const int steps = static_cast<int>(c.shown.size());
        // All steps but the last, because the last one ends the one-shot and hides the sprite.
        std::vector<unsigned> shown = framesAfterSteps(*sprite, steps - 1);
        EXPECT_TRUE(sprite->isVisible()) << what << ": still playing its last frame";
        EXPECT_TRUE(sprite->oneShot) << what;
        sprite->advanceFrame();
        shown.push_back(sprite->getFrame());
        EXPECT_EQ(shown, c.shown) << what;
        EXPECT_FALSE(sprite->isVisible()) << what;
        EXPECT_FALSE(sprite->oneShot) << what;
        // The sprite is halted through its intervals; the velocity keeps its value, so a new move
        // interval is enough to set it going again.
        EXPECT_EQ(sprite->moveInterval, 0u) << what;
        EXPECT_EQ(sprite->accelerationInterval, 0u) << what;
        EXPECT_EQ(sprite->getVelocityX(), 2.0f) << what;
        EXPECT_EQ(sprite->getVelocityY(), 3.0f) << what;
        EXPECT_EQ(sprite->frameInterval, 0u) << what;
        ASSERT_EQ(sprite->animationTop, 0) << what;
        EXPECT_TRUE(sprite->animationStack[0].loopForever) << what;
        // The entry holds 6 even on the strip of six frames, so it is saved before the frame is
        // clamped to 5.
        EXPECT_EQ(sprite->animationStack[0].frame, 6u) << what << ": saved one past the range";
        EXPECT_EQ(sprite->animationStack[0].frameInterval, 0u) << what;
    }
}

TEST_F(SpriteAnimationTest, WhileAOneShotRunsNothingIsSavedRestoredOrRestarted) {
    auto sprite = strip(10);
    sprite->playOnce(2, 5, 100);
    sprite->advanceFrame();
    // Ignored while the first one-shot runs: frame 3, range start 2 and interval 100 all stay as
    // they were.
    sprite->playOnce(7, 9, 50);
    EXPECT_EQ(sprite->getFrame(), 3u);
    EXPECT_EQ(sprite->firstFrame, 2u);
    EXPECT_EQ(sprite->frameInterval, 100u);
    sprite->pushAnimation();
    sprite->popAnimation();
    EXPECT_EQ(sprite->animationTop, 0);
    EXPECT_EQ(sprite->getFrame(), 3u);
    // Timing and range still change the running setting, without saving it.
    sprite->setAnimationTiming(40, 3);
    EXPECT_EQ(sprite->frameInterval, 40u);
    EXPECT_EQ(sprite->loopsLeft, 3);
    // The entry keeps the interval given to playOnce, while the running one is now 40.
    EXPECT_EQ(sprite->animationStack[0].frameInterval, 100u);
}

TEST_F(SpriteAnimationTest, ALoopSetDuringAOneShotKeepsTheSpriteInItForGood) {
    auto sprite = strip(10);
    sprite->playOnce(0, 3, 100);
    // A loop never uses up its passes, so the one-shot never reaches its end: the sprite stays
    // visible and oneShot stays set.
    sprite->setFrameInterval(50);
    EXPECT_EQ(framesAfterSteps(*sprite, 10), (std::vector<unsigned>{1, 2, 3, 0, 1, 2, 3, 0, 1, 2}));
    EXPECT_TRUE(sprite->oneShot);
    EXPECT_TRUE(sprite->isVisible());
    // With oneShot still set, both this call and the pop after it are refused, and the sprite
    // stays on frame 2 of range 0..3, where ten steps left it.
    sprite->playOnce(5, 6, 100);
    sprite->popAnimation();
    EXPECT_EQ(sprite->firstFrame, 0u);
    EXPECT_EQ(sprite->lastFrame, 3u);
    EXPECT_EQ(sprite->getFrame(), 2u);
}

TEST_F(SpriteAnimationTest, TheHookSeesTheNewFrameWhileTheSurfaceStillShowsTheOld) {
    auto sprite = strip(3);
    sprite->setFrameInterval(100);
    sprite->advanceFrame();
    ASSERT_EQ(sprite->calls.size(), 1u);
    EXPECT_EQ(sprite->calls[0].frame, 1u);
    EXPECT_EQ(sprite->calls[0].surface, sprite->frames[0]);
    EXPECT_EQ(sprite->frameSurface, sprite->frames[1]);

    // The step that ends a one-shot shows the hook the frame past the range, past the sprite's
    // last; afterwards the frame is clamped.
    sprite->calls.clear();
    // playOnce moves to frame 1 without calling the hook, so the two steps below account for both
    // calls.
    sprite->playOnce(1, 2, 100);
    sprite->advanceFrame();
    sprite->advanceFrame();
    ASSERT_EQ(sprite->calls.size(), 2u);
    EXPECT_EQ(sprite->calls[1].frame, 3u);
    EXPECT_EQ(sprite->calls[1].surface, sprite->frames[2]);
    EXPECT_EQ(sprite->getFrame(), 2u);
    EXPECT_EQ(sprite->frameSurface, sprite->frames[2]);
}

TEST_F(SpriteAnimationTest, AnimationStepsDrawTheCurrentFrame) {
    auto sprite = strip(4);
    sprite->setFrameInterval(30);
    sprite->setPosition(40, 50);
    for (unsigned expected : {1u, 2u, 3u, 0u}) {
        // One millisecond over the interval of 30, so each update takes one step; the fourth wraps
        // from frame 3 to 0.
        clock().advance(31);
        sprite->update();
        // The lower right pixel of a 2x2 frame drawn at (40, 50).
        EXPECT_EQ(pixel(41, 51), mapped(frameColour(expected))) << "frame " << expected;
    }
}

}  // namespace
