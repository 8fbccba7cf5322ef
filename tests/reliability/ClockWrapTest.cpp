#include <algorithm>
#include <set>

#include "SeriesFixture.h"

namespace {

using ClockWrapTest = SeriesFixture;

// The 32-bit millisecond clock wraps after 49.7 days. Every moment at which something happens in
// a series started at 0, and every moment halfway between two of them, becomes the moment of the
// wrap in a series of its own; each must play frame for frame like the first.
TEST_F(ClockWrapTest, SeriesAcrossTheWrapPlaysLikeOneThatDoesNot) {
    const Uint32 frameTime = 10;  // a series of 18 s in under 2000 frames
    const SeriesRun plain = playSeriesAt(0, frameTime, plannedDelays());
    // The plan played as meant: 999, 180, 750, 250 and 40 ms.
    ASSERT_EQ(plain.average, (999 + 180 + 750 + 250 + 40) / 5);
    ASSERT_GE(plain.changes.size(), 8u) << "releases, sleeps, escape and particles";

    std::set<Uint32> wraps = {1};
    for (size_t i = 0; i < plain.changes.size(); ++i) {
        wraps.insert(plain.changes[i]);
        if (i > 0) wraps.insert((plain.changes[i - 1] + plain.changes[i]) / 2);
    }
    wraps.insert(static_cast<Uint32>(plain.frames.size()) * frameTime);  // at the score screen
    for (Uint32 wrap : wraps) {
        const SeriesRun wrapped = playSeriesAt(0u - wrap, frameTime, plannedDelays());
        const std::string difference = firstDifference(plain, wrapped);
        EXPECT_TRUE(difference.empty())
            << "the clock wraps " << wrap << " ms into the series: " << difference;
    }
}

}  // namespace
