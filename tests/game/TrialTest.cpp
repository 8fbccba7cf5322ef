#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "GameTest.h"
#include "PollSeam.h"
#include "XServerClockSeam.h"

namespace {

using TrialTest = GameTest;

// Test names from a case's description: letters and digits, the rest as underscores.
std::string caseName(std::string text) {
    for (char &c : text) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    }
    return text;
}

template <typename Case>
std::string nameOf(const ::testing::TestParamInfo<Case> &info) {
    return caseName(info.param.what);
}

struct ReleaseCase {
    const char *what;
    Uint32 start, threshold, frameTime;
};

void PrintTo(const ReleaseCase &c, std::ostream *out) {
    *out << c.what << ": start " << c.start << ", threshold " << c.threshold << ", frame "
         << c.frameTime;
}

class TrialReleaseTest : public GameTest, public ::testing::WithParamInterface<ReleaseCase> {};

TEST_P(TrialReleaseTest, ComesInTheFirstFrameStrictlyPastTheThreshold) {
    const ReleaseCase &c = GetParam();
    clock().reset(c.start);
    clock().setFrameTime(c.frameTime);
    scriptThreshold(c.threshold);
    Uint32 firstSeen = 0;
    everyFlip([&] {
        if (firstSeen == 0 && herd().target() != nullptr) firstSeen = clock().now();
    });
    const TrialResult result = game->runTrial();
    const Uint32 expected = releaseReading(c.start, c.threshold, c.frameTime);
    EXPECT_EQ(result, EscapeTime);
    // The running sheep is first drawn in the frame after the release; its flip times it.
    EXPECT_EQ(firstSeen, expected + c.frameTime);
    EXPECT_EQ(game->releaseTime, firstSeen);
    EXPECT_EQ(sheepIn(Escaped), 1);
}

INSTANTIATE_TEST_SUITE_P(Waits, TrialReleaseTest,
                         ::testing::Values(
                             // Released at the reading 1601 ms after the start.
                             ReleaseCase{"smallest draw", 0, 1600, 1},
                             ReleaseCase{"largest draw", 500, 3099, 1},
                             // 1600 is a whole number of frames: one more is needed.
                             ReleaseCase{"threshold on a frame", 0, 1600, 16},
                             // 2000 lies inside the frame that reads 2002.
                             ReleaseCase{"threshold inside a frame", 0, 2000, 7},
                             ReleaseCase{"wait across the clock's wrap", 0xFFFFF000, 2500, 5}),
                         nameOf<ReleaseCase>);

struct PressCase {
    const char *what;
    SDL_Event press;
    Uint32 ms;  // reactions: after the running sheep is shown; quits: the clock's time
};

void PrintTo(const PressCase &c, std::ostream *out) {
    *out << c.what;
}

class TrialReactionTest : public GameTest, public ::testing::WithParamInterface<PressCase> {};

TEST_P(TrialReactionTest, IsTimedFromTheReleaseToThePressTakenFromTheQueue) {
    const PressCase &c = GetParam();
    scriptThreshold(2000);
    clock().at(shownReading(0, 2000, 1) + c.ms, c.press);
    EXPECT_EQ(game->runTrial(), static_cast<TrialResult>(c.ms));
    EXPECT_EQ(sheepIn(Sleeping), 1);
    EXPECT_EQ(herd().target(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Presses, TrialReactionTest,
                         ::testing::Values(PressCase{"space as the sheep is shown",
                                                     keyDown(SDLK_SPACE), 0},
                                           PressCase{"space", keyDown(SDLK_SPACE), 200},
                                           PressCase{"L button", joyButtonDown(10), 123},
                                           PressCase{"R button", joyButtonDown(11), 250}),
                         nameOf<PressCase>);

// On a real clock time passes between the frame's reading and the handling of the press it takes;
// the test clock moves there only when the poll seam moves it.
class TrialPressTimingTest : public GameTest {
  protected:
    void TearDown() override {
        pollSeam::observePolls(nullptr);
        GameTest::TearDown();
    }
};

TEST_F(TrialPressTimingTest, ReactionIsReadFromTheClockWhenThePressIsTakenNotAtTheFrame) {
    scriptThreshold(2000);
    const Uint32 shown = shownReading(0, 2000, 1);
    clock().at(shown + 200, keyDown(SDLK_SPACE));
    // Taking an event costs 7 ms: the press's frame read 200 ms after the sheep was shown, the
    // press itself is taken at 207.
    pollSeam::observePolls([this](bool taken) {
        if (taken) clock().advance(7);
    });
    EXPECT_EQ(game->runTrial(), 207);
    EXPECT_EQ(clock().now(), shown + 207);
}

// Where the X server stamps the key, the reaction is timed by the stamp however late the game
// takes the press (here 12 ms after it, and 7 ms more for each event taken), and a key stamped
// before the picture with the running sheep was shown (while it was being shown) is an instant
// reaction. The server's clock wraps during the reaction.
struct StampCase {
    const char *what;
    Sint32 stampedAfterShown;  // ms
    TrialResult result;
};

void PrintTo(const StampCase &c, std::ostream *out) {
    *out << c.what << ": stamped " << c.stampedAfterShown << " ms after the sheep was shown";
}

class TrialStampTest : public TrialPressTimingTest,
                       public ::testing::WithParamInterface<StampCase> {
  protected:
    void TearDown() override {
        xServerClockSeam::ahead = 0;
        TrialPressTimingTest::TearDown();
    }
};

TEST_P(TrialStampTest, ReactionIsTimedByTheServersStampOfTheKey) {
    const StampCase &c = GetParam();
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    scriptThreshold(2000);
    const Uint32 shown = shownReading(0, 2000, 1);
    xServerClockSeam::ahead = 0u - shown - 100;
    clock().at(shown + 200, xKeyPress(xServerClockSeam::at(shown + c.stampedAfterShown)));
    clock().at(shown + 200, keyDown(SDLK_SPACE));
    pollSeam::observePolls([this](bool taken) {
        if (taken) clock().advance(7);
    });
    EXPECT_EQ(game->runTrial(), c.result);
}

INSTANTIATE_TEST_SUITE_P(Stamps, TrialStampTest,
                         ::testing::Values(StampCase{"a reaction", 188, 188},
                                           StampCase{"a millisecond after", 1, 1},
                                           StampCase{"as it was shown", 0, 0},
                                           StampCase{"while it was being shown", -3, 0}),
                         nameOf<StampCase>);

TEST_F(TrialTest, PressTakenBeforeTheRunningSheepIsShownCountsAsAnInstantReaction) {
    // Pushed as the release frame's flip reaches the release reading: the press is taken in that
    // very frame, before the frame that draws the running sheep.
    scriptThreshold(2000);
    clock().at(releaseReading(0, 2000, 1), keyDown(SDLK_SPACE));
    EXPECT_EQ(game->runTrial(), 0);
    EXPECT_EQ(sheepIn(Sleeping), 1);
}

// Where the display is slower than the game, frames are drawn without being shown. The clock
// moves by `pollMs` at every poll (every frame) and by `flipMs` at every flip that is made.
struct ShownCase {
    const char *what;
    double intervalMs;
    Uint32 flipMs, pollMs;
    Uint32 pressAfter;  // ms after the running sheep is shown
};

void PrintTo(const ShownCase &c, std::ostream *out) {
    *out << c.what << ": interval " << c.intervalMs << " ms, flips " << c.flipMs << " ms, polls "
         << c.pollMs << " ms";
}

class TrialShownFrameTest : public GameTest, public ::testing::WithParamInterface<ShownCase> {
  protected:
    void TearDown() override {
        pollSeam::observePolls(nullptr);
        GameTest::TearDown();
    }
};

TEST_P(TrialShownFrameTest, ReactionIsTimedFromTheFlipThatFirstShowsTheRunningSheep) {
    const ShownCase &c = GetParam();
    game->presenter = ScreenPresenter(c.intervalMs);
    clock().setFrameTime(c.flipMs);
    scriptThreshold(2000);
    int frames = 0, framesShown = 0;
    Uint32 firstShown = 0, pressTaken = 0;
    bool scheduled = false;
    everyFlip([&] {
        ++framesShown;
        if (firstShown == 0 && herd().target() != nullptr) firstShown = clock().now();
    });
    pollSeam::observePolls([&](bool taken) {
        ++frames;
        clock().advance(c.pollMs);
        if (taken) pressTaken = clock().now();
        if (firstShown != 0 && !scheduled) {
            scheduled = true;
            clock().at(firstShown + c.pressAfter, keyDown(SDLK_SPACE));
        }
    });
    const TrialResult result = game->runTrial();
    ASSERT_NE(firstShown, 0u);
    EXPECT_EQ(game->releaseTime, firstShown);
    EXPECT_EQ(result, static_cast<TrialResult>(pressTaken - firstShown))
        << "press taken at " << pressTaken << ", sheep shown at " << firstShown;
    EXPECT_EQ(sheepIn(Sleeping), 1);
    if (c.intervalMs > 0) {
        EXPECT_LT(framesShown, frames / 4) << "frames drawn " << frames;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Displays, TrialShownFrameTest,
    ::testing::Values(ShownCase{"every frame shown", 0, 1, 0, 200},
                      ShownCase{"60 Hz, scaled flips of 6 ms", 1000.0 / 60, 6, 1, 200},
                      ShownCase{"30 Hz, cheap flips", 1000.0 / 30, 0, 1, 150},
                      ShownCase{"60 Hz, press as the sheep is shown", 1000.0 / 60, 6, 1, 0}),
    nameOf<ShownCase>);

// The herd moves by the clock, not by the pictures: with or without frames dropped, every frame
// sees the same herd at the same clock reading, and the trial and its pause end alike.
TEST_F(TrialTest, FramesNotShownMoveTheHerdExactlyAsShownOnes) {
    struct Run {
        std::vector<std::string> frames;  // the clock and every sheep's state and place
        TrialResult result;
        Uint32 trialEnd, pauseEnd;
    };
    auto play = [&](double intervalMs) {
        srand(1);
        RandSeam::instance().reset();
        clock().reset(0);
        clock().setFrameTime(0);  // only the polls move the clock: the same in both runs
        game = std::make_unique<Game>(screen());
        game->presenter = ScreenPresenter(intervalMs);
        scriptThreshold(1700);
        Run run;
        pollSeam::observePolls([&](bool) {
            std::string frame = std::to_string(clock().now());
            for (const auto &sheep : herd().sheep) {
                frame += " " + std::to_string(sheep->state()) + "@" +
                         std::to_string(sheep->getX()) + "," + std::to_string(sheep->getY());
            }
            run.frames.push_back(frame);
            clock().advance(1);
        });
        run.result = game->runTrial();
        run.trialEnd = clock().now();
        EXPECT_EQ(game->pauseAfterTrial(false), 0);
        run.pauseEnd = clock().now();
        pollSeam::observePolls(nullptr);
        return run;
    };
    const Run everyFrame = play(0);
    const Run paced = play(1000.0 / 60);
    EXPECT_EQ(everyFrame.result, EscapeTime);
    EXPECT_EQ(paced.result, EscapeTime);
    EXPECT_EQ(paced.trialEnd, everyFrame.trialEnd);
    EXPECT_EQ(paced.pauseEnd, everyFrame.pauseEnd);
    ASSERT_EQ(paced.frames.size(), everyFrame.frames.size());
    for (size_t i = 0; i < paced.frames.size(); ++i) {
        ASSERT_EQ(paced.frames[i], everyFrame.frames[i]) << "frame " << i;
    }
}

// In the browser the game runs one frame for each millisecond of its clock (catching up in a burst
// at each animation frame, the clock moving on as each frame flips), where the desktop runs as many
// as it can, several a millisecond. The herd moves by the clock alone: with the same sheep chosen
// (a grazing sheep draws from rand every frame, so the draws are scripted), both see the same herd
// at every millisecond, draw the running sheep first at the same millisecond, take each press at
// the same millisecond and end every trial and pause alike, in series after series. An escape is
// noticed in the frame after the one that moves the sheep off: a millisecond later than the
// desktop notices it, unless the desktop's frame was the last of its millisecond. (When the
// picture reaches the screen is the platform's: the browser tests time it.)
TEST_F(TrialTest, OneFrameAMillisecondPlaysAsSeveralFramesAMillisecond) {
    constexpr Uint32 threshold = 1600;
    constexpr Sint64 escape = 100000;  // no press: the sheep runs off
    // Each trial's press, ms after its release reading (negative: before the release); the last
    // trial's sheep escapes.
    const std::vector<Sint64> presses = {180, -300, 0, 290, 1, -1, 33, escape};
    constexpr size_t seriesLength = 4;
    struct SheepThen {
        int state;
        int x, y;
        bool operator==(const SheepThen &o) const {
            return state == o.state && x == o.x && y == o.y;
        }
    };
    using HerdThen = std::array<SheepThen, Game::herdSize>;
    auto describe = [](const HerdThen &herdThen) {
        std::string text;
        for (const SheepThen &sheep : herdThen) {
            text += " " + std::to_string(sheep.state) + "@" + std::to_string(sheep.x) + "," +
                    std::to_string(sheep.y);
        }
        return text;
    };
    struct Run {
        std::map<Uint32, HerdThen> herdAt;  // the herd as each millisecond's last frame drew it
        std::vector<Uint32> drawnRunning;   // each trial's first frame with a sheep running
        std::vector<Uint32> pressTaken;     // each trial's poll that took its press, 0: none
        std::vector<TrialResult> outcomes;  // false start, escape, or 0 for a reaction
        std::vector<Uint32> ends;           // each trial's and each pause's end
    };
    auto play = [&](int flipsPerMs) {
        srand(1);
        RandSeam::instance().reset();
        clock().reset(0);
        clock().setFrameTime(0);
        game = std::make_unique<Game>(screen());
        int flips = 0;
        Uint32 drawnAt = 0;  // the millisecond at which the frame drew the herd
        everyFlip([&] {
            drawnAt = clock().now();
            if (++flips % flipsPerMs == 0) clock().advance(1);
        });
        Run run;
        bool inTrial = false;
        Uint32 release = 0;
        int target = -1;  // the sheep the next release picks, until its draw is scripted
        pollSeam::observePolls([&](bool taken) {
            HerdThen &frame = run.herdAt[drawnAt];
            bool running = false;
            for (size_t k = 0; k < frame.size(); ++k) {
                const Sheep &sheep = *herd().sheep[k];
                running = running || sheep.state() == Running;
                frame[k] = {sheep.state(), sheep.getX(), sheep.getY()};
            }
            if (!inTrial) return;
            // The release comes right after the poll of the frame that reads its millisecond.
            if (target >= 0 && clock().now() == release) {
                RandSeam::instance().script({target});
                target = -1;
            }
            if (running && run.drawnRunning.back() == 0) run.drawnRunning.back() = drawnAt;
            if (taken && run.pressTaken.back() == 0) run.pressTaken.back() = clock().now();
        });
        for (size_t trial = 0; trial < presses.size(); ++trial) {
            if (trial % seriesLength == 0) {
                // A new series: the sheep's places drawn alike in both runs.
                RandSeam::instance().script(std::vector<int>(Game::herdSize, 4));
                herd().reset();
            }
            release = releaseReading(clock().now(), threshold, 1);
            target = static_cast<int>(2 * (trial % seriesLength));  // grazing still
            if (presses[trial] != escape) {
                clock().at(static_cast<Uint32>(release + presses[trial]), keyDown(SDLK_SPACE));
            }
            scriptThreshold(threshold);
            run.drawnRunning.push_back(0);
            run.pressTaken.push_back(0);
            inTrial = true;
            const TrialResult result = game->runTrial();
            inTrial = false;
            run.outcomes.push_back(result == FalseStartTime || result == EscapeTime ? result : 0);
            run.ends.push_back(clock().now());
            if (trial + 1 == presses.size()) break;
            EXPECT_EQ(game->pauseAfterTrial(result == FalseStartTime), 0);
            run.ends.push_back(clock().now());
        }
        pollSeam::observePolls(nullptr);
        return run;
    };
    Run several = play(3);
    Run one = play(1);
    const std::vector<TrialResult> outcomes = {0, FalseStartTime, 0, 0,
                                               0, FalseStartTime, 0, EscapeTime};
    EXPECT_EQ(several.outcomes, outcomes);
    EXPECT_EQ(one.outcomes, several.outcomes);
    EXPECT_EQ(one.drawnRunning, several.drawnRunning);
    EXPECT_EQ(one.pressTaken, several.pressTaken);
    // All but the escape's end alike; that one a millisecond later at the most.
    ASSERT_EQ(one.ends.size(), several.ends.size());
    const Uint32 escaped = several.ends.back();
    EXPECT_LE(one.ends.back() - escaped, 1u);
    one.ends.pop_back();
    several.ends.pop_back();
    EXPECT_EQ(one.ends, several.ends);
    for (const auto &[ms, herdThen] : several.herdAt) {
        if (ms > escaped) break;
        const HerdThen &oneThen = one.herdAt.at(ms);
        ASSERT_TRUE(oneThen == herdThen) << "at " << ms << " ms:\n"
                                         << describe(oneThen) << "\nagainst\n"
                                         << describe(herdThen);
    }
}

class TrialFalseStartTest : public GameTest, public ::testing::WithParamInterface<PressCase> {};

TEST_P(TrialFalseStartTest, PressBeforeTheReleaseIsAFalseStartAndNoSheepRuns) {
    scriptThreshold(1600);
    clock().at(1600, GetParam().press);  // the frame reading 1600 is not yet past the threshold
    EXPECT_EQ(game->runTrial(), FalseStartTime);
    EXPECT_EQ(sheepIn(Eating), Game::herdSize);
    EXPECT_EQ(herd().target(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Presses, TrialFalseStartTest,
                         ::testing::Values(PressCase{"space", keyDown(SDLK_SPACE), 0},
                                           PressCase{"L button", joyButtonDown(10), 0},
                                           PressCase{"R button", joyButtonDown(11), 0}),
                         nameOf<PressCase>);

class TrialQuitTest : public GameTest, public ::testing::WithParamInterface<PressCase> {};

TEST_P(TrialQuitTest, EndsTheTrialAtTheEndOfItsFrame) {
    const PressCase &c = GetParam();
    scriptThreshold(2000);
    clock().at(c.ms, c.press);
    EXPECT_EQ(game->runTrial(), QuitCode);
    EXPECT_EQ(clock().now(), c.ms);
}

// At 100 ms and at 2100 ms: before and after the release, before the escape.
INSTANTIATE_TEST_SUITE_P(
    Quits, TrialQuitTest,
    ::testing::Values(PressCase{"escape before the release", keyDown(SDLK_ESCAPE), 100},
                      PressCase{"q before the release", keyDown(SDLK_q), 100},
                      PressCase{"select before the release", joyButtonDown(9), 100},
                      PressCase{"quit request before the release", quitEvent(), 100},
                      PressCase{"escape while the sheep runs", keyDown(SDLK_ESCAPE), 2100},
                      PressCase{"q while the sheep runs", keyDown(SDLK_q), 2100},
                      PressCase{"select while the sheep runs", joyButtonDown(9), 2100},
                      PressCase{"quit request while the sheep runs", quitEvent(), 2100}),
    nameOf<PressCase>);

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
    EXPECT_EQ(game->releaseTime, shownReading(0, 1700, 1));
    EXPECT_EQ(sheepIn(Escaped), 1);
}

struct EscapeFrameCase {
    const char *what;
    SDL_Event event;
    bool reaction;  // otherwise QuitCode
};

void PrintTo(const EscapeFrameCase &c, std::ostream *out) {
    *out << c.what;
}

class TrialEscapeFrameTest : public GameTest,
                             public ::testing::WithParamInterface<EscapeFrameCase> {};

TEST_P(TrialEscapeFrameTest, PressOrQuitIsHandledBeforeTheEscape) {
    const EscapeFrameCase &c = GetParam();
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
    ASSERT_TRUE(pushed);
    if (c.reaction) {
        EXPECT_EQ(result, static_cast<TrialResult>(escapeReading - game->releaseTime));
        EXPECT_NE(result, EscapeTime);
    } else {
        EXPECT_EQ(result, QuitCode);
    }
    // No sheep fell asleep: the press found no target.
    EXPECT_EQ(sheepIn(Escaped), 1);
    EXPECT_EQ(sheepIn(Sleeping), 0);
}

INSTANTIATE_TEST_SUITE_P(Events, TrialEscapeFrameTest,
                         ::testing::Values(EscapeFrameCase{"react", keyDown(SDLK_SPACE), true},
                                           EscapeFrameCase{"quit", quitEvent(), false}),
                         nameOf<EscapeFrameCase>);

TEST_F(TrialTest, TrialsNeverSleep) {
    scriptThreshold(1600);
    game->runTrial();
    EXPECT_EQ(clock().delays(), 0);
    game->pauseAfterTrial(true);
    EXPECT_EQ(clock().delays(), 0);
}

struct PauseCase {
    const char *what;
    Uint32 start, frameTime, expectedLength;
};

void PrintTo(const PauseCase &c, std::ostream *out) {
    *out << c.what << ": start " << c.start << ", frame " << c.frameTime;
}

class PauseLengthTest : public GameTest, public ::testing::WithParamInterface<PauseCase> {};

TEST_P(PauseLengthTest, EndsInTheFirstFrameMoreThan1500MsAfterItsStart) {
    const PauseCase &c = GetParam();
    clock().reset(c.start);
    clock().setFrameTime(c.frameTime);
    everyFlip(nullptr);  // the watchdog again, after the reset
    EXPECT_EQ(game->pauseAfterTrial(false), 0);
    EXPECT_EQ(static_cast<Uint32>(clock().now() - c.start), c.expectedLength);
}

INSTANTIATE_TEST_SUITE_P(
    Frames, PauseLengthTest,
    ::testing::Values(PauseCase{"1 ms frames", 0, 1, 1501}, PauseCase{"7 ms frames", 1000, 7, 1505},
                      // 1500 is a whole number of frames: one more is needed.
                      PauseCase{"20 ms frames", 0, 20, 1520},
                      // Across the clock's wrap the pause lasts as long.
                      PauseCase{"across the clock's wrap", 0xFFFFFD00, 3, 1503}),
    nameOf<PauseCase>);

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
