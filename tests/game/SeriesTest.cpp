#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "GameTest.h"
#include "PlatformLog.h"

namespace {

using SeriesTest = GameTest;

// A player who reacts to the n-th running sheep delays[n] ms after the flip that first shows it
// (-1: lets the sheep escape) and
// dismisses the score screen as soon as it appears. A delay of more than a second passes in one
// stalled frame, as when the machine is suspended, rather than in a million 1 ms ones.
struct ReactingPlayer {
    explicit ReactingPlayer(std::vector<Sint64> delays) : delays(std::move(delays)) {}

    std::vector<Sint64> delays;
    size_t releases = 0;
    bool running = false;
    int scoreScreens = 0;
    std::string lastShown;
    Uint32 stallTo = 0;  // the clock reading a stalled frame jumps to; 0: none

    void onFlip(TestClock &clock, Herd &herd, const std::string &shown) {
        // The stall comes in the frame after the one that shows the sheep, which times it.
        if (stallTo != 0) {
            clock.advance(stallTo - clock.now());
            stallTo = 0;
        }
        const bool nowRunning = herd.target() != nullptr;
        if (nowRunning && !running) {
            if (releases < delays.size() && delays[releases] >= 0) {
                const Uint32 press = clock.now() + static_cast<Uint32>(delays[releases]);
                clock.at(press, keyDown(SDLK_SPACE));
                if (delays[releases] > 1000) stallTo = press;
            }
            ++releases;
        }
        running = nowRunning;
        if (shown == "score" && lastShown != "score") {
            ++scoreScreens;
            SDL_Event key = keyDown(SDLK_RETURN);
            SDL_PushEvent(&key);
        }
        lastShown = shown;
    }
};

struct AverageCase {
    const char *what;
    std::vector<Sint64> delays;  // after the false start that opens the series
    Sint32 average;
};

void PrintTo(const AverageCase &c, std::ostream *out) {
    *out << c.what;
}

class SeriesAverageTest : public GameTest, public ::testing::WithParamInterface<AverageCase> {};

TEST_P(SeriesAverageTest, FiveResultsAreAveragedWithTheSumUnsigned) {
    const AverageCase &c = GetParam();
    clock().at(1, keyDown(SDLK_SPACE));
    ReactingPlayer player(c.delays);
    std::vector<std::string> seen;
    bool penaltyAfterFalseStart = false, penaltyAfterEscape = false;
    everyFlip([&] {
        const std::string shown = showing();
        if (seen.empty() || seen.back() != shown) seen.push_back(shown);
        // The first pause runs from 1 ms to 1502 ms; the second follows the escape.
        if (clock().now() == 1000) penaltyAfterFalseStart = penaltyShown();
        if (player.releases == 1 && sheepIn(Escaped) == 1) {
            penaltyAfterEscape = penaltyAfterEscape || penaltyShown();
        }
        player.onFlip(clock(), herd(), shown);
    });
    EXPECT_EQ(game->playSeries(), c.average);
    EXPECT_TRUE(penaltyAfterFalseStart);
    EXPECT_FALSE(penaltyAfterEscape);
    EXPECT_EQ(player.releases, 4u);
    EXPECT_EQ(player.scoreScreens, 1);
    EXPECT_EQ(seen, (std::vector<std::string>{"meadow", "score"}));
    EXPECT_EQ(sheepIn(Sleeping), 3);
    EXPECT_EQ(sheepIn(Escaped), 1);
    // The platform is told each trial as it ends, then the series with the score screen's
    // results and average before that screen shows, and the screen as it comes and goes.
    std::vector<std::string> told = {"trial 0: 999"};
    std::string series = "series 999";
    for (size_t k = 0; k < c.delays.size(); ++k) {
        const Sint32 result = c.delays[k] < 0 ? EscapeTime : static_cast<Sint32>(c.delays[k]);
        told.push_back("trial " + std::to_string(k + 1) + ": " + std::to_string(result));
        series += " " + std::to_string(result);
    }
    told.push_back(series + ": " + std::to_string(c.average));
    told.emplace_back("screen score");
    told.emplace_back("screen left");
    EXPECT_EQ(platformLog::lines(), told);
}

INSTANTIATE_TEST_SUITE_P(
    Series, SeriesAverageTest,
    ::testing::Values(
        // False start, escape, then reactions of 200, 201 and 202 ms: 2352 / 5 = 470.
        AverageCase{"reactions", {-1, 200, 201, 202}, 470},
        // A reaction of 3e9 ms, past 2^31, is a negative TrialResult: the unsigned sum
        // 3000002150 gives 600000430, where a signed sum would give -258993029.
        AverageCase{"reaction_past_2_to_the_31", {-1, 200, 201, 3000000000}, 600000430}),
    [](const ::testing::TestParamInfo<AverageCase> &info) { return info.param.what; });

TEST_F(SeriesTest, MeasuredReactionOf999AlsoShowsThePenalty) {
    // A frame of 999 ms right after the running sheep is shown: the press comes one frame later.
    // The series first draws the new x of every sheep, then the first trial's wait.
    RandSeam::instance().script(std::vector<int>(Game::herdSize, 0));
    scriptThreshold(1600);
    const Uint32 shown = shownReading(0, 1600, 1);
    bool shownInPause = false;
    everyFlip([&] {
        if (clock().now() == shown) {
            clock().setFrameTime(999);
            clock().at(shown + 999, keyDown(SDLK_SPACE));
        }
        if (clock().now() == shown + 999) clock().setFrameTime(1);
        if (clock().now() > shown + 999) {
            shownInPause = shownInPause || penaltyShown();
            if (clock().now() == shown + 1100) push(keyDown(SDLK_ESCAPE));
        }
    });
    EXPECT_EQ(game->playSeries(), QuitCode);
    EXPECT_EQ(game->releaseTime, shown);
    EXPECT_TRUE(shownInPause);
    EXPECT_EQ(sheepIn(Sleeping), 1);
}

TEST_F(SeriesTest, QuitInTheLastPauseSkipsTheScoreScreen) {
    // Space in every frame: each trial is a false start in its first frame, and each pause of
    // 1501 ms drops the presses. Pause 5 runs from 6009 to 7510 ms.
    bool scoreShown = false;
    everyFlip([&] {
        scoreShown = scoreShown || showing() == "score";
        push(clock().now() == 7000 ? keyDown(SDLK_ESCAPE) : keyDown(SDLK_SPACE));
    });
    EXPECT_EQ(game->playSeries(), QuitCode);
    EXPECT_EQ(clock().now(), 7000u);
    EXPECT_FALSE(scoreShown);
    EXPECT_EQ(clock().delays(), 0);  // no splash frame ran
    // Every trial is told, the series that the player left is not.
    EXPECT_EQ(platformLog::lines(),
              (std::vector<std::string>{"trial 0: 999", "trial 1: 999", "trial 2: 999",
                                        "trial 3: 999", "trial 4: 999"}));
}

TEST_F(SeriesTest, NextSeriesStartsWithTheWholeHerdGrazingInItsRows) {
    clock().at(1, keyDown(SDLK_SPACE));
    ReactingPlayer player({150, -1, 180, 190});
    everyFlip([&] { player.onFlip(clock(), herd(), showing()); });
    game->playSeries();
    ASSERT_EQ(sheepIn(Eating), Game::herdSize - 4);

    int grazingInFirstFrame = -1;
    everyFlip([&] {
        if (grazingInFirstFrame < 0) {
            grazingInFirstFrame = sheepIn(Eating);
            for (int i = 0; i < Game::herdSize; ++i) {
                const Sheep &s = *herd().sheep[i];
                EXPECT_EQ(s.getY(), 18 * i);
                EXPECT_LT(s.getX(), 10);
                EXPECT_TRUE(s.eatingSprite->isVisible());
            }
            push(quitEvent());
        }
    });
    EXPECT_EQ(game->playSeries(), QuitCode);
    EXPECT_EQ(grazingInFirstFrame, Game::herdSize);
}

TEST_F(SeriesTest, RunGoesFromInstructionsToCreditsAndAQuitOnASplashOnlyClosesIt) {
    // A quit request on the instructions starts play; quit in the first trial goes straight to
    // the credits, which a quit request also closes.
    std::vector<std::string> seen;
    everyFlip([&] {
        const std::string shown = showing();
        if (seen.empty() || seen.back() != shown) {
            seen.push_back(shown);
            push(shown == "meadow" ? keyDown(SDLK_ESCAPE) : quitEvent());
        }
    });
    game->run();
    EXPECT_EQ(seen, (std::vector<std::string>{"instructions", "meadow", "credits"}));
}

TEST_F(SeriesTest, QuitRequestOnTheScoreScreenStartsTheNextSeries) {
    std::vector<std::string> seen;
    int series = 0;
    everyFlip([&] {
        const std::string shown = showing();
        if (!seen.empty() && seen.back() == shown && shown == "meadow") {
            push(keyDown(SDLK_SPACE));  // false starts make a series short
            return;
        }
        if (seen.empty() || seen.back() != shown) seen.push_back(shown);
        if (shown == "score") push(quitEvent());
        if (shown == "instructions") push(keyDown(SDLK_SPACE));
        if (shown == "meadow" && ++series == 2) push(keyDown(SDLK_ESCAPE));
        if (shown == "credits") push(keyDown(SDLK_SPACE));
    });
    game->run();
    EXPECT_EQ(seen,
              (std::vector<std::string>{"instructions", "meadow", "score", "meadow", "credits"}));
    // Each screen is told as it is shown and left; the series quit in its first trial is not.
    EXPECT_EQ(platformLog::lines(),
              (std::vector<std::string>{
                  "screen instructions", "screen left", "trial 0: 999", "trial 1: 999",
                  "trial 2: 999", "trial 3: 999", "trial 4: 999", "series 999 999 999 999 999: 999",
                  "screen score", "screen left", "screen credits", "screen left"}));
}

}  // namespace
