#include <cstdlib>

#include "GameTest.h"

namespace {

using TrialTest = GameTest;

TEST_F(TrialTest, ReleaseComesInTheFirstFrameStrictlyPastTheThreshold) {
    struct Case {
        Uint32 start, threshold, frameTime;
    };
    const Case cases[] = {
        {0, 1600, 1},           // the smallest draw: released at the reading 1601 ms after start
        {500, 3099, 1},         // the largest draw
        {0, 1600, 16},          // 1600 is a whole number of frames: one more is needed
        {0, 2000, 7},           // 2000 lies inside the frame that reads 2002
        {0xFFFFF000, 2500, 5},  // the wait straddles the clock's wrap
    };
    for (const Case &c : cases) {
        SetUp();
        clock().reset(c.start);
        clock().setFrameTime(c.frameTime);
        everyFlip(nullptr);
        scriptThreshold(c.threshold);
        Uint32 firstSeen = 0;
        everyFlip([&] {
            if (firstSeen == 0 && herd().target() != nullptr) firstSeen = clock().now();
        });
        const TrialResult result = game->runTrial();
        const Uint32 expected = releaseReading(c.start, c.threshold, c.frameTime);
        EXPECT_EQ(result, EscapeTime) << "start " << c.start << " threshold " << c.threshold;
        EXPECT_EQ(game->releaseTime, expected)
            << "start " << c.start << " threshold " << c.threshold << " frame " << c.frameTime;
        // The running sheep is first drawn in the frame after the release.
        EXPECT_EQ(firstSeen, expected + c.frameTime);
        EXPECT_EQ(sheepIn(Escaped), 1);
        TearDown();
    }
}

TEST_F(TrialTest, ReactionIsTimedFromTheReleaseToThePressTakenFromTheQueue) {
    struct Case {
        const char *what;
        SDL_Event press;
        Uint32 delay;  // ms after the release reading
    };
    const Case cases[] = {
        {"space in the release frame", keyDown(SDLK_SPACE), 0},
        {"space", keyDown(SDLK_SPACE), 200},
        {"L button", joyButtonDown(10), 123},
        {"R button", joyButtonDown(11), 250},
    };
    for (const Case &c : cases) {
        SetUp();
        scriptThreshold(2000);
        const Uint32 release = releaseReading(0, 2000, 1);
        clock().at(release + c.delay, c.press);
        EXPECT_EQ(game->runTrial(), static_cast<TrialResult>(c.delay)) << c.what;
        EXPECT_EQ(sheepIn(Sleeping), 1) << c.what;
        EXPECT_EQ(herd().target(), nullptr) << c.what;
        TearDown();
    }
}

TEST_F(TrialTest, PressBeforeTheReleaseIsAFalseStartAndNoSheepRuns) {
    for (const SDL_Event &press : {keyDown(SDLK_SPACE), joyButtonDown(10), joyButtonDown(11)}) {
        SetUp();
        scriptThreshold(1600);
        clock().at(1600, press);  // the frame reading 1600 is not yet past the threshold
        EXPECT_EQ(game->runTrial(), FalseStartTime);
        EXPECT_EQ(sheepIn(Eating), Game::herdSize);
        EXPECT_EQ(herd().target(), nullptr);
        TearDown();
    }
}

TEST_F(TrialTest, QuitEndsTheTrialAtTheEndOfItsFrame) {
    const SDL_Event quits[] = {keyDown(SDLK_ESCAPE), keyDown(SDLK_q), joyButtonDown(9),
                               quitEvent()};
    for (Uint32 when : {100u, 2100u}) {  // before and after the release, before the escape
        for (const SDL_Event &quit : quits) {
            SetUp();
            scriptThreshold(2000);
            clock().at(when, quit);
            EXPECT_EQ(game->runTrial(), QuitCode) << "type " << int(quit.type) << " at " << when;
            EXPECT_EQ(clock().now(), when) << "type " << int(quit.type);
            TearDown();
        }
    }
}

TEST_F(TrialTest, OtherInputChangesNothing) {
    // One ignored event every frame, right up to the escape.
    const SDL_Event ignored[] = {
        keyUp(SDLK_SPACE), keyDown(SDLK_a),    keyDown(SDLK_RETURN), joyButtonUp(10),
        joyButtonDown(8),  joyButtonDown(0),   mouseButtonDown(1),   mouseButtonUp(1),
        mouseMotion(5, 5), joyAxis(0, -32768),
    };
    scriptThreshold(1700);
    size_t next = 0;
    everyFlip([&] { push(ignored[next++ % (sizeof ignored / sizeof ignored[0])]); });
    EXPECT_EQ(game->runTrial(), EscapeTime);
    EXPECT_EQ(game->releaseTime, releaseReading(0, 1700, 1));
    EXPECT_EQ(sheepIn(Escaped), 1);
}

TEST_F(TrialTest, PressOrQuitInTheEscapeFrameIsHandledBeforeTheEscape) {
    struct Case {
        const char *what;
        SDL_Event event;
        bool reaction;  // otherwise QuitCode
    };
    const Case cases[] = {
        {"react", keyDown(SDLK_SPACE), true},
        {"quit", quitEvent(), false},
    };
    for (const Case &c : cases) {
        SetUp();
        scriptThreshold(1800);
        bool released = false, pushed = false;
        Uint32 escapeReading = 0;
        // The herd drops its target in the update that sees the sheep leave: the flip after it
        // belongs to the escape frame, whose event is taken before the escape test.
        everyFlip([&] {
            if (herd().target() != nullptr) released = true;
            if (released && !pushed && herd().target() == nullptr) {
                pushed = true;
                escapeReading = clock().now();
                push(c.event);
            }
        });
        const TrialResult result = game->runTrial();
        ASSERT_TRUE(pushed) << c.what;
        if (c.reaction) {
            EXPECT_EQ(result, static_cast<TrialResult>(escapeReading - game->releaseTime));
            EXPECT_NE(result, EscapeTime);
        } else {
            EXPECT_EQ(result, QuitCode);
        }
        // No sheep fell asleep: the press found no target.
        EXPECT_EQ(sheepIn(Escaped), 1) << c.what;
        EXPECT_EQ(sheepIn(Sleeping), 0) << c.what;
        TearDown();
    }
}

TEST_F(TrialTest, TrialsNeverSleep) {
    scriptThreshold(1600);
    game->runTrial();
    EXPECT_EQ(clock().delays(), 0);
    game->pauseAfterTrial(true);
    EXPECT_EQ(clock().delays(), 0);
}

TEST_F(TrialTest, PauseEndsInTheFirstFrameMoreThan1500MsAfterItsStart) {
    struct Case {
        Uint32 start, frameTime, expectedLength;
    };
    const Case cases[] = {
        {0, 1, 1501},
        {1000, 7, 1505},
        {0, 20, 1520},          // 1500 is a whole number of frames: one more is needed
        {0xFFFFFD00, 3, 1503},  // across the clock's wrap the pause lasts as long
    };
    for (const Case &c : cases) {
        SetUp();
        clock().reset(c.start);
        clock().setFrameTime(c.frameTime);
        everyFlip(nullptr);
        EXPECT_EQ(game->pauseAfterTrial(false), 0);
        EXPECT_EQ(static_cast<Uint32>(clock().now() - c.start), c.expectedLength)
            << "start " << c.start << " frame " << c.frameTime;
        TearDown();
    }
}

TEST_F(TrialTest, PauseDropsReactPressesAndQuitsAtOnceEvenInItsLastFrame) {
    // Presses spread over the pause are all taken and dropped.
    for (Uint32 t = 0; t < 1500; t += 100) clock().at(t, keyDown(SDLK_SPACE));
    clock().at(700, joyButtonDown(11));
    EXPECT_EQ(game->pauseAfterTrial(false), 0);
    EXPECT_EQ(clock().now(), 1501u);
    EXPECT_EQ(queuedEvents(), 0);

    clock().reset(0);
    clock().at(1501, keyDown(SDLK_q));  // arrives in the frame in which the pause runs out
    EXPECT_EQ(game->pauseAfterTrial(false), QuitCode);
    clock().reset(0);
    clock().at(40, joyButtonDown(9));
    EXPECT_EQ(game->pauseAfterTrial(true), QuitCode);
    EXPECT_EQ(clock().now(), 40u);
}

TEST_F(TrialTest, PressQueuedAtTheEndOfAPauseIsAFalseStartInTheNextTrial) {
    // Two presses in the pause's last frame: the pause takes one, the trial the other.
    clock().at(1501, keyDown(SDLK_SPACE));
    clock().at(1501, keyDown(SDLK_SPACE));
    EXPECT_EQ(game->pauseAfterTrial(false), 0);
    EXPECT_EQ(queuedEvents(), 1);
    EXPECT_EQ(game->runTrial(), FalseStartTime);
}

TEST_F(TrialTest, PenaltySignIsDrawnInThePauseOnlyWhenAsked) {
    for (bool showPenalty : {true, false}) {
        clock().reset(0);
        bool everShown = false, alwaysShown = true;
        everyFlip([&] {
            const bool shown = penaltyShown();
            everShown = everShown || shown;
            alwaysShown = alwaysShown && shown;
        });
        game->pauseAfterTrial(showPenalty);
        EXPECT_EQ(everShown, showPenalty);
        EXPECT_EQ(alwaysShown, showPenalty);
    }
    // Trials never draw it.
    bool shownInTrial = false;
    clock().reset(0);
    everyFlip([&] { shownInTrial = shownInTrial || penaltyShown(); });
    scriptThreshold(1600);
    game->runTrial();
    EXPECT_FALSE(shownInTrial);
}

TEST_F(TrialTest, RunningSheepIsDrawnTheFrameAfterItsRelease) {
    scriptThreshold(1600);
    const Uint32 release = releaseReading(0, 1600, 1);
    Sheep *runner = nullptr;
    int checkedFrames = 0;
    everyFlip([&] {
        // The bottom sheep is drawn last, so nothing covers it: make it the one that bolts.
        if (clock().now() == release) RandSeam::instance().script({Game::herdSize - 1});
        if (herd().target() == nullptr || clock().now() != release + 1) return;
        runner = herd().target();
        ZemSprite &sprite = *runner->runningSprite;
        int opaque = 0, drawn = 0;
        for (int y = 0; y < sprite.height && sprite.getY() + y < 240; ++y) {
            for (int x = 0; x < sprite.width; ++x) {
                Uint32 value = pixel(sprite.frameSurface, x, y);
                if (value == sprite.colorKey) continue;
                ++opaque;
                drawn += pixel(sprite.getX() + x, sprite.getY() + y) == value;
            }
        }
        EXPECT_GT(opaque, 100);
        EXPECT_EQ(drawn, opaque);
        ++checkedFrames;
    });
    game->runTrial();
    EXPECT_EQ(checkedFrames, 1);
    ASSERT_NE(runner, nullptr);
    EXPECT_EQ(runner, herd().sheep[Game::herdSize - 1].get());
}

}  // namespace
