/*
 * Checks WebClock, which gives each frame its millisecond, against tables of page times. Every
 * case builds one clock and plays its steps in order, so a step's expected values rest on what the
 * earlier steps left behind. A separate test covers the comparison with event stamps.
 */
#include <gtest/gtest.h>

#include <vector>

#include "WebClock.h"

namespace {

// One step of the browser's loop after a flip: the page's clock as the game asks whether it has
// caught up, and as the next frame starts (after a wait for an animation frame, if it waited).
struct Step {
    Uint32 pageAtFlip;
    Uint32 pageAfter;
    bool hidden;
    bool waits;      // expected: caught up, so the game waits for the page
    Uint32 frameMs;  // expected: the next frame's millisecond
};

struct ClockCase {
    const char *what;
    Uint32 start;
    std::vector<Step> steps;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in ClockCase's namespace;
// otherwise a failure prints the case's raw bytes.
void PrintTo(const ClockCase &c, std::ostream *out) {
    *out << c.what;
}

class WebClockTest : public ::testing::TestWithParam<ClockCase> {};

TEST_P(WebClockTest, OneFrameAMillisecondUpToThePagesClock) {
    WebClock clock(GetParam().start);
    int k = 0;
    for (const Step &step : GetParam().steps) {
        // Asked before advance, which moves the clock: in the first case step 1 finds the page at
        // 116 and the frame at 101, so it must not wait.
        EXPECT_EQ(clock.caughtUp(step.pageAtFlip), step.waits) << "step " << k;
        clock.advance(step.pageAfter, step.hidden);
        EXPECT_EQ(clock.now(), step.frameMs) << "step " << k;
        ++k;
    }
}

constexpr Uint32 longest = WebClock::longestCatchUp;
// Two steps short of 0: a page at 14 is 16 ms ahead of this, though the smaller number.
constexpr Uint32 nearWrap = 0xFFFFFFFEu;

// Cases are named by index because test names may not hold the spaces and punctuation in `what`.
INSTANTIATE_TEST_SUITE_P(
    Steps, WebClockTest,
    ::testing::Values(
        ClockCase{"caught up, the next animation frame 16 ms on: the frames catch up one a ms",
                  100,
                  {{100, 116, false, true, 101},
                   {116, 116, false, false, 102},
                   {116, 117, false, false, 103}}},
        ClockCase{"a page whose clock has not moved on runs the next frame at the same ms",
                  100,
                  {{100, 100, false, true, 100}, {100, 101, false, true, 101}}},
        ClockCase{"a stall up to the longest catch-up is caught up a ms a frame",
                  100,
                  {{100, 100 + longest, false, true, 101},
                   {100 + longest, 100 + longest, false, false, 102}}},
        ClockCase{"a longer stall goes on from the present",
                  100,
                  {{100, 101 + longest, false, true, 101 + longest}}},
        ClockCase{"a page that was hidden goes on from the present, however short",
                  100,
                  {{100, 140, true, true, 140}, {140, 156, false, true, 141}}},
        ClockCase{"across the wrap of the 32-bit clock",
                  nearWrap,
                  {{nearWrap, 14, false, true, nearWrap + 1},
                   {14, 14, false, false, 0},
                   {14, 14, false, false, 1}}}),
    [](const ::testing::TestParamInfo<ClockCase> &info) { return std::to_string(info.index); });

TEST(WebClock, AnEventIsTakenOnlyOnceTheClockHasReachedItsStamp) {
    WebClock clock(1000);
    EXPECT_TRUE(clock.reached(999));
    EXPECT_TRUE(clock.reached(1000));
    EXPECT_FALSE(clock.reached(1001));
    // From here stamp 0 lies 1 ms ahead and 0xFFFFFFF0 15 ms behind; plain unsigned order would
    // count both as reached.
    clock.toPresent(0xFFFFFFFFu);
    EXPECT_FALSE(clock.reached(0)) << "a stamp just past the wrap is still to come";
    EXPECT_TRUE(clock.reached(0xFFFFFFF0u));
}

}  // namespace
