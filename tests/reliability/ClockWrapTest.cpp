#include <set>

#include "SeriesFixture.h"

namespace {

// The 32-bit millisecond clock wraps after 49.7 days. A series started at 0 marks the moments to
// try; for each, a series is started so that the clock wraps right at that moment, and it must
// play frame for frame like the first one.
class ClockWrapTest : public SeriesFixture {
  protected:
    static constexpr Uint32 frameTime = 10;  // a series of 18 s in under 2000 frames

    SeriesRun plainSeries() {
        SeriesRun plain = playSeriesAt(0, frameTime, plannedDelays());
        // The plan played as meant: 999, 180, 750, 250 and 40 ms.
        EXPECT_EQ(plain.average, (999 + 180 + 750 + 250 + 40) / 5);
        return plain;
    }

    void expectSameSeriesWithWrapsAt(const SeriesRun &plain, const std::set<Uint32> &wraps) {
        for (Uint32 wrap : wraps) {
            const SeriesRun wrapped = playSeriesAt(0u - wrap, frameTime, plannedDelays());
            const std::string difference = firstDifference(plain, wrapped);
            EXPECT_TRUE(difference.empty())
                << "the clock wraps " << wrap << " ms into the series: " << difference;
        }
    }
};

// The player sees a change one frame after the frame that made it. Half a frame before that
// frame, the wrap splits the wait from its release, the reaction time from its press, the run
// from its escape, and the emission interval from the particle it lets out.
TEST_F(ClockWrapTest, WaitReactionRunAndParticlesAcrossTheWrapPlayAlike) {
    const SeriesRun plain = plainSeries();
    ASSERT_GE(plain.changes.size(), 8u) << "releases, sleeps, an escape and particles";
    std::set<Uint32> wraps = {frameTime / 2};  // between the series' start and its first frame
    for (Uint32 seen : plain.changes) wraps.insert(seen - frameTime - frameTime / 2);
    expectSameSeriesWithWrapsAt(plain, wraps);
}

TEST_F(ClockWrapTest, PausesAcrossTheWrapPlayAlike) {
    const SeriesRun plain = plainSeries();
    ASSERT_EQ(plain.trialEnds.size(), 5u);
    std::set<Uint32> wraps;
    for (Uint32 end : plain.trialEnds) wraps.insert(end + Game::pauseLength / 2);
    wraps.insert(static_cast<Uint32>(plain.frames.size()) * frameTime);  // at the score screen
    expectSameSeriesWithWrapsAt(plain, wraps);
}

}  // namespace
