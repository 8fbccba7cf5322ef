#include <cctype>
#include <ostream>
#include <string>
#include <vector>

#include "ScreenPresenter.h"
#include "ScreenTest.h"

namespace {

struct PaceCase {
    const char *what;
    double intervalMs;  // the presenter's; 0 shows every frame
    Uint32 frameMs;     // clock time a frame takes besides its flip
    Uint32 flipMs;      // clock time a flip takes
    Uint32 start;       // the clock at the first frame
    int pictures;       // flips expected in one second of frames
};

void PrintTo(const PaceCase &c, std::ostream *out) {
    *out << c.what << ": interval " << c.intervalMs << " ms, frames " << c.frameMs << " ms, flips "
         << c.flipMs << " ms";
}

class ScreenPresenterPaceTest : public ScreenTest, public ::testing::WithParamInterface<PaceCase> {
  protected:
    void TearDown() override {
        clock().onFlip(nullptr);
        ScreenTest::TearDown();
    }
};

TEST_P(ScreenPresenterPaceTest, ShowsOnePicturePerIntervalAndNumbersEveryFrame) {
    const PaceCase &c = GetParam();
    clock().reset(c.start);
    clock().setFrameTime(c.flipMs);
    ScreenPresenter presenter(c.intervalMs);
    std::vector<Uint32> flipReadings;
    clock().onFlip([&] { flipReadings.push_back(clock().now()); });

    Uint32 frames = 0;
    ShownFrame previous = presenter.lastShown();
    while (clock().now() - c.start < 1000) {
        clock().advance(c.frameMs);
        const Uint32 number = presenter.present(screen());
        EXPECT_EQ(number, ++frames);
        const ShownFrame shown = presenter.lastShown();
        if (shown.frame != previous.frame) {
            // A picture on the screen is this frame's, timed as its flip returned.
            EXPECT_EQ(shown.frame, number);
            ASSERT_FALSE(flipReadings.empty());
            EXPECT_EQ(shown.at, flipReadings.back());
        }
        previous = shown;
    }
    EXPECT_EQ(static_cast<int>(flipReadings.size()), c.pictures) << "over " << frames << " frames";
    // No two pictures closer than the clock's step below the interval: the pace is kept even.
    for (size_t i = 1; i < flipReadings.size(); ++i) {
        EXPECT_GE(flipReadings[i] - flipReadings[i - 1] + 1, static_cast<Uint32>(c.intervalMs))
            << "pictures " << i << " and " << i + 1;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Paces, ScreenPresenterPaceTest,
    ::testing::Values(PaceCase{"every frame", 0, 1, 0, 0, 1000},
                      // 16.67 ms on a 1 ms clock: pictures 16 or 17 ms apart, 60 a second.
                      PaceCase{"60 Hz", 1000.0 / 60, 1, 0, 0, 60},
                      PaceCase{"60 Hz, flips of 6 ms", 1000.0 / 60, 1, 6, 0, 60},
                      PaceCase{"144 Hz", 1000.0 / 144, 1, 0, 0, 144},
                      // Frames slower than the display: every one is shown.
                      PaceCase{"frames slower than the display", 1000.0 / 60, 20, 0, 0, 50},
                      PaceCase{"across the clock's wrap", 1000.0 / 60, 1, 0, 0xFFFFFE00, 60}),
    [](const ::testing::TestParamInfo<PaceCase> &info) {
        std::string name = info.param.what;
        for (char &ch : name) {
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        }
        return name;
    });

TEST_F(ScreenPresenterPaceTest, StallDoesNotBringABurstOfPictures) {
    ScreenPresenter presenter(1000.0 / 60);
    int flips = 0;
    clock().onFlip([&] { ++flips; });
    presenter.present(screen());
    clock().advance(500);  // the machine stalls for half a second
    presenter.present(screen());
    EXPECT_EQ(flips, 2);
    // Right after the late picture the next one waits its share of an interval again.
    for (int i = 0; i < 7; ++i) {
        clock().advance(1);
        presenter.present(screen());
    }
    EXPECT_EQ(flips, 2);
}

}  // namespace
