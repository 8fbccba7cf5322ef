#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "ExactDelete.h"
#include "SpriteTest.h"
#include "Startup.h"

namespace {

// Sprites here are blank frames keyed black: white everywhere unless a test paints key pixels.
class CollisionTest : public SpriteTest {
  protected:
    struct Placed {
        int width, height;
        float x, y;
        bool visible = true;
    };

    ExactPtr<ZemSprite> sprite(const Placed &placed) {
        auto s = makeExact<ZemSprite>(placed.width, placed.height);
        s->setColorKey(0, 0, 0);
        s->x = placed.x;
        s->y = placed.y;
        s->setVisible(placed.visible);
        return s;
    }
    void makeTransparent(ZemSprite &s, int x, int y) { putPixel(s.frameSurface, x, y, s.colorKey); }
    void makeTransparent(ZemSprite &s) { s.fillFrame(0, s.colorKey); }

    // Every pixel test by name, with the pixel size of the frames it can read.
    struct PixelTest {
        const char *name;
        bool (ZemSprite::*test)(const ZemSprite &) const;
        int bytesPerPixel;
    };
    static constexpr PixelTest pixelTests[] = {
        {"collidesPixels", &ZemSprite::collidesPixels, 4},
        {"collidesPixels32", &ZemSprite::collidesPixels32, 4},
        {"collidesPixelsFast", &ZemSprite::collidesPixelsFast, 4},
        {"collidesPixels16", &ZemSprite::collidesPixels16, 2},
    };
    // Whether the pixel test fits the frames of the screen's format.
    bool fits(const PixelTest &test) {
        return test.bytesPerPixel == screen()->format->BytesPerPixel;
    }

    // Run on either screen: each pixel test is checked where it fits the frames and must answer
    // false where it does not.
    void checkSinglePixelOverlaps();
    void checkScansOfPaddedRows();
};

// The same tests on a 32-bit screen, whose frames have 4 bytes per pixel.
class Collision32Test : public CollisionTest {
  protected:
    void SetUp() override {
        CollisionTest::SetUp();
        ASSERT_NE(
            SDL_SetVideoMode(startup::screenWidth, startup::screenHeight, 32, startup::videoFlags),
            nullptr)
            << SDL_GetError();
        ASSERT_EQ(screen()->format->BytesPerPixel, 4);
    }
    void TearDown() override {
        startup::setVideoMode();
        CollisionTest::TearDown();
    }
};

// What each test says for two placed sprites, asked both ways round.
struct Expected {
    bool box, insetBox, pixels;
};

TEST_F(CollisionTest, BoxesTouchingCollideWhileTheirPixelsDoNot) {
    struct Case {
        const char *what;
        Placed a, b;
        Expected expected;
    };
    const Case cases[] = {
        {"sharing an edge", {8, 8, 0, 0}, {8, 8, 8, 0}, {true, true, false}},
        {"sharing a corner", {8, 8, 0, 0}, {8, 8, 8, 8}, {true, true, false}},
        {"one pixel apart", {8, 8, 0, 0}, {8, 8, 9, 0}, {false, false, false}},
        {"one pixel apart below", {8, 8, 0, 0}, {8, 8, 0, 9}, {false, false, false}},
        {"overlapping in one pixel", {8, 8, 0, 0}, {8, 8, 7, 7}, {true, true, true}},
        {"one inside the other", {20, 20, 0, 0}, {2, 2, 9, 9}, {true, true, true}},
        // The box starts at -3, not -4: it ends at 1, where the other begins.
        {"x -3.7 touching", {4, 4, -3.7f, 0}, {4, 4, 1, 0}, {true, true, false}},
        {"x -3.7 overlapping column 0", {4, 4, -3.7f, 0}, {4, 4, 0, 0}, {true, true, true}},
        {"y -3.7 touching", {4, 4, 0, -3.7f}, {4, 4, 0, 1}, {true, true, false}},
        // 25 wide: insets of 2 on each side; shrunk boxes 2..23 and 23..44 touch.
        {"insets touching", {25, 9, 0, 0}, {25, 9, 21, 0}, {true, true, true}},
        {"insets apart", {25, 9, 0, 0}, {25, 9, 22, 0}, {true, false, true}},
        {"insets of one sprite only", {25, 25, 0, 0}, {5, 5, 23, 23}, {true, true, true}},
        {"insets of one sprite only, apart", {25, 25, 0, 0}, {5, 5, 24, 0}, {true, false, true}},
        {"a hidden sprite covered", {8, 8, 0, 0, false}, {20, 20, 0, 0}, {false, false, false}},
        {"covering a hidden sprite", {20, 20, 0, 0}, {8, 8, 0, 0, false}, {false, false, false}},
    };
    for (const Case &c : cases) {
        auto a = sprite(c.a);
        auto b = sprite(c.b);
        for (auto [first, second, order] :
             {std::tuple{a.get(), b.get(), "A with B"}, {b.get(), a.get(), "B with A"}}) {
            EXPECT_EQ(first->collidesBox(*second), c.expected.box) << c.what << ", " << order;
            EXPECT_EQ(first->collidesInsetBox(*second), c.expected.insetBox)
                << c.what << ", " << order;
            for (const PixelTest &test : pixelTests) {
                EXPECT_EQ((first->*test.test)(*second), c.expected.pixels && fits(test))
                    << c.what << ", " << order << ", " << test.name;
            }
        }
    }
}

// Frames of A 4x4 at (0, 0) and B 4x4 at (3, 3) share one pixel: A's (3, 3), B's (0, 0).
struct SinglePixelCase {
    const char *what;
    bool keyedInA, keyedInB;
    bool collides;
};
const SinglePixelCase singlePixelCases[] = {
    {"opaque in both", false, false, true},
    {"keyed in A", true, false, false},
    {"keyed in B", false, true, false},
    {"keyed in both", true, true, false},
};

void CollisionTest::checkSinglePixelOverlaps() {
    for (const SinglePixelCase &c : singlePixelCases) {
        auto a = sprite({4, 4, 0, 0});
        auto b = sprite({4, 4, 3, 3});
        if (c.keyedInA) makeTransparent(*a, 3, 3);
        if (c.keyedInB) makeTransparent(*b, 0, 0);
        for (const PixelTest &test : pixelTests) {
            EXPECT_EQ((a.get()->*test.test)(*b), c.collides && fits(test))
                << c.what << ", " << test.name;
            EXPECT_EQ((b.get()->*test.test)(*a), c.collides && fits(test))
                << c.what << ", " << test.name << ", B with A";
        }
    }
}

TEST_F(CollisionTest, ASinglePixelOverlapCollidesWhenOpaqueInBothFrames) {
    checkSinglePixelOverlaps();
}

TEST_F(Collision32Test, ASinglePixelOverlapCollidesWhenOpaqueInBothFrames) {
    checkSinglePixelOverlaps();
}

// A is opaque only at its bottom-right pixel; B, at (2, 2), only at the given pixel. Frames 5
// wide have rows padded in 16 bits (pitch 12, not 10), so a scan that loses its place between
// rows reads the wrong pixels.
struct ScanCase {
    int bx, by;  // B's one opaque pixel, in B's frame
    bool collides;
};
const ScanCase scanCases[] = {
    {2, 2, true}, {2, 1, false}, {1, 2, false}, {0, 0, false}, {3, 3, false},
};

void CollisionTest::checkScansOfPaddedRows() {
    for (const ScanCase &c : scanCases) {
        auto a = sprite({5, 5, 0, 0});
        auto b = sprite({5, 5, 2, 2});
        makeTransparent(*a);
        makeTransparent(*b);
        putPixel(a->frameSurface, 4, 4, mapped(255, 255, 255));
        putPixel(b->frameSurface, c.bx, c.by, mapped(255, 255, 255));
        for (const PixelTest &test : pixelTests) {
            if (!fits(test)) continue;
            EXPECT_EQ((a.get()->*test.test)(*b), c.collides)
                << test.name << ", B opaque at " << c.bx << "," << c.by;
            EXPECT_EQ((b.get()->*test.test)(*a), c.collides)
                << test.name << ", B with A, B opaque at " << c.bx << "," << c.by;
        }
    }
}

TEST_F(CollisionTest, TheScanFindsThePixelInFramesOfPaddedRows) {
    checkScansOfPaddedRows();
}

TEST_F(Collision32Test, TheScanFindsThePixelInFramesOfPaddedRows) {
    checkScansOfPaddedRows();
}

TEST_F(CollisionTest, DirectTestsOfTheOtherPixelSizeAnswerFalseWithoutReading) {
    // Frames 4x1 of 2 bytes per pixel hold 8 bytes; read as 4-byte pixels the scan would run
    // 8 bytes past them: opaque frames would collide at once, keyed ones would be read to the end
    // (which the address sanitizer reports).
    for (bool keyed : {false, true}) {
        auto a = sprite({4, 1, 0, 0});
        auto b = sprite({4, 1, 0, 0});
        if (keyed) {
            makeTransparent(*a);
            makeTransparent(*b);
        }
        ASSERT_EQ(a->collidesPixels16(*b), !keyed);
        EXPECT_FALSE(a->collidesPixels32(*b)) << (keyed ? "keyed" : "opaque");
        EXPECT_FALSE(a->collidesPixelsFast(*b)) << (keyed ? "keyed" : "opaque");
    }
}

TEST_F(Collision32Test, DirectTestsOfTheOtherPixelSizeAnswerFalseWithoutReading) {
    auto a = sprite({4, 1, 0, 0});
    auto b = sprite({4, 1, 0, 0});
    ASSERT_TRUE(a->collidesPixels32(*b));
    EXPECT_FALSE(a->collidesPixels16(*b));
    // A frame of each size: no direct test fits both.
    startup::setVideoMode();
    auto narrow = sprite({4, 1, 0, 0});
    ASSERT_EQ(narrow->frameSurface->format->BytesPerPixel, 2);
    for (const PixelTest &test : pixelTests) {
        EXPECT_FALSE((a.get()->*test.test)(*narrow)) << test.name << ", 4 bytes with 2";
        EXPECT_FALSE((narrow.get()->*test.test)(*a)) << test.name << ", 2 bytes with 4";
    }
}

TEST_F(Collision32Test, FramesAreUnlockedAndStillDrawKeyedAfterEveryPixelTest) {
    for (const PixelTest &test : pixelTests) {
        for (bool hit : {true, false}) {
            auto a = sprite({4, 4, 0, 0});
            auto b = sprite({4, 4, 2, 2});
            if (!hit) makeTransparent(*b);
            EXPECT_EQ((a.get()->*test.test)(*b), hit && fits(test)) << test.name;
            EXPECT_EQ(a->frameSurface->locked, 0u) << test.name << (hit ? " hit" : " miss");
            EXPECT_EQ(b->frameSurface->locked, 0u) << test.name << (hit ? " hit" : " miss");
            fillScreen(mapped(0, 0, 255));
            makeTransparent(*a, 1, 1);
            a->setPosition(50, 50);
            a->update();
            EXPECT_EQ(pixel(50, 50), mapped(255, 255, 255)) << test.name;
            EXPECT_EQ(pixel(51, 51), mapped(0, 0, 255)) << test.name << ": key pixel drawn";
        }
    }
}

TEST_F(CollisionTest, ASpriteCollidesWithItselfWhenItHasAnOpaquePixel) {
    auto opaque = sprite({6, 6, 10, 10});
    auto keyed = sprite({6, 6, 10, 10});
    makeTransparent(*keyed);
    EXPECT_TRUE(opaque->collidesBox(*opaque));
    EXPECT_TRUE(opaque->collidesInsetBox(*opaque));
    EXPECT_TRUE(opaque->collidesPixels16(*opaque));
    EXPECT_TRUE(keyed->collidesBox(*keyed));
    EXPECT_FALSE(keyed->collidesPixels16(*keyed));
}

TEST_F(Collision32Test, PixelAtReadsTheCurrentFrameAndOutsideItOrAnyOtherSizeReadsAsTheKey) {
    auto a = sprite({3, 2, 0, 0});
    putPixel(a->frameSurface, 2, 1, mapped(255, 0, 0));
    EXPECT_EQ(a->pixelAt(2, 1), mapped(255, 0, 0));
    EXPECT_EQ(a->pixelAt(0, 0), mapped(255, 255, 255));
    EXPECT_EQ(a->frameSurface->locked, 0u);
    // Outside the frame: nothing is read, not even the next row's pixel that (3, 0) would hit.
    for (auto [x, y] : {std::pair{3, 0}, {-1, 1}, {0, 2}, {0, -1}, {INT_MIN, 0}, {0, INT_MAX}}) {
        EXPECT_EQ(a->pixelAt(x, y), a->colorKey) << "pixelAt(" << x << ", " << y << ")";
    }
    startup::setVideoMode();
    auto narrow = sprite({3, 2, 0, 0});
    EXPECT_EQ(narrow->pixelAt(0, 0), narrow->colorKey);
}

}  // namespace
