/*
 * Checks where a sprite ends up and what reaches the screen, through positions, moves, camera
 * offsets and visibility. Each test starts on a blue screen and builds its own sprites; the tests
 * that look at pixels read the screen back after drawing. A sprite keeps a float position in x and
 * y, which getX and getY give as int, and a separate drawX and drawY that move, update and
 * isOnScreen bring up to date. The test that calls draw directly therefore sets drawX and drawY
 * itself.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

#include "SpriteTest.h"

namespace {

class SpriteMotionTest : public SpriteTest {
  protected:
    void SetUp() override {
        SpriteTest::SetUp();
        fillScreen(background());
    }
    // Blue, while paint uses frameColour(0), which is red, so a single pixel tells sprite from
    // screen.
    Uint32 background() { return mapped(0, 0, 255); }

    // A 4x3 sprite of one colour.
    static constexpr int spriteWidth = 4;
    static constexpr int spriteHeight = 3;
    Colour spriteColour() const { return frameColour(0); }
    void paint(ZemSprite &sprite) { sprite.fillFrame(0, mapped(spriteColour())); }
};

TEST_F(SpriteMotionTest, PositionsTruncateTowardZeroAndSaturateBeyondInt) {
    const float infinity = std::numeric_limits<float>::infinity();
    // 2147483648 is 2^31, one more than INT_MAX, while -2147483648 is INT_MIN itself. Truncation
    // shows at -3.7, which gives -3 where rounding down would give -4.
    const std::pair<float, int> cases[] = {
        {3.9f, 3},
        {-0.5f, 0},
        {-3.7f, -3},
        {5.0f, 5},
        {-4.0f, -4},
        {319.99f, 319},
        // Beyond int a conversion would be undefined: the nearest int, and 0 for NaN.
        {std::numeric_limits<float>::quiet_NaN(), 0},
        {2147483648.0f, INT_MAX},
        {3e9f, INT_MAX},
        {infinity, INT_MAX},
        {-2147483648.0f, INT_MIN},
        {-3e9f, INT_MIN},
        {-infinity, INT_MIN},
    };
    ZemSprite sprite(2, 2);
    for (auto [position, expected] : cases) {
        sprite.x = position;
        sprite.y = position;
        EXPECT_EQ(sprite.getX(), expected) << "x " << position;
        EXPECT_EQ(sprite.getY(), expected) << "y " << position;
    }
}

TEST_F(SpriteMotionTest, MoveAddsTheVelocityWholeAndSyncsTheDrawPosition) {
    ZemSprite sprite(2, 2);
    sprite.setPosition(5, 7);
    EXPECT_EQ(sprite.getX(), 5);
    EXPECT_EQ(sprite.getY(), 7);
    sprite.setVelocity(0.5f, -0.5f);
    // Called directly, so no timer takes part. x becomes 5 + 0.5 = 5.5, read as 5, and y becomes 7
    // - 0.5 = 6.5, read as 6. Halves are exact in a float, so the draw position can be compared
    // for equality.
    sprite.move();
    EXPECT_EQ(sprite.getX(), 5);
    EXPECT_EQ(sprite.getY(), 6);
    EXPECT_EQ(sprite.drawX, 5.5f);
    EXPECT_EQ(sprite.drawY, 6.5f);
}

TEST_F(SpriteMotionTest, DrawTruncatesThePositionClampsNegativeOnesToTheEdgeAndSkipsFarOnes) {
    const float infinity = std::numeric_limits<float>::infinity();
    struct Case {
        float drawX, drawY;
        int left, top;  // where the frame's top-left pixel lands; -1: nothing is drawn
    };
    // At 316, 237 the 4x3 sprite covers columns 316 to 319 and rows 237 to 239, so it just fits
    // the bottom right corner. At -100 the whole sprite shows from column 0, not a part cut off by
    // the edge.
    const Case cases[] = {
        {10.9f, 20.2f, 10, 20},
        {-3.7f, 5.0f, 0, 5},
        {7.0f, -0.5f, 7, 0},
        {-100.0f, -1.0f, 0, 0},
        {316.5f, 237.99f, 316, 237},
        {std::numeric_limits<float>::quiet_NaN(), 30.0f, 0, 30},
        // Far left or above is still against the edge: no 16-bit wrap on that side.
        {-40000.0f, 30.0f, 0, 30},
        {30.0f, -infinity, 30, 0},
        // A blit coordinate is 16 bits: from 32,768 on these would wrap round onto the screen, in
        // part (65,534 is -2) or whole (65,546 is 10), or land at 0; they are not drawn at all.
        {65534.0f, 20.0f, -1, -1},
        {20.0f, 65534.0f, -1, -1},
        {65546.0f, 20.0f, -1, -1},
        {20.0f, 65546.0f, -1, -1},
        {1e10f, 20.0f, -1, -1},
        {20.0f, infinity, -1, -1},
    };
    for (const Case &c : cases) {
        // Without a fresh fill, the sprite drawn for an earlier case would still be there and
        // upset the background checks.
        fillScreen(background());
        ZemSprite sprite(spriteWidth, spriteHeight);
        paint(sprite);
        sprite.drawX = c.drawX;
        sprite.drawY = c.drawY;
        sprite.draw();
        // A wrapped coordinate could land anywhere, so the whole screen is counted for pixels that
        // differ from the background.
        if (c.left < 0) {
            int drawn = 0;
            for (int y = 0; y < 240; ++y) {
                for (int x = 0; x < 320; ++x) drawn += pixel(x, y) != background();
            }
            EXPECT_EQ(drawn, 0) << "draw at " << c.drawX << "," << c.drawY << ": pixels drawn";
            continue;
        }
        const int right = c.left + spriteWidth - 1;
        const int bottom = c.top + spriteHeight - 1;
        // Two opposite corners fix both place and size: drawn at 10, 20 the sprite must reach 13,
        // 22.
        for (auto [x, y] : {std::pair{c.left, c.top}, {right, bottom}}) {
            EXPECT_EQ(pixel(x, y), mapped(spriteColour()))
                << "draw at " << c.drawX << "," << c.drawY << ": pixel " << x << "," << y;
        }
        // The pixels just outside those corners must still be background, which catches a frame
        // drawn too large or one pixel off.
        for (auto [x, y] : {std::pair{c.left - 1, c.top},
                            {c.left, c.top - 1},
                            {right + 1, bottom},
                            {right, bottom + 1}}) {
            // A sprite against an edge has neighbours off the screen, which cannot be read.
            if (x < 0 || y < 0 || x >= 320 || y >= 240) continue;
            EXPECT_EQ(pixel(x, y), background())
                << "draw at " << c.drawX << "," << c.drawY << ": pixel " << x << "," << y;
        }
    }
}

TEST_F(SpriteMotionTest, UpdateDrawsAtThePositionLessTheCamera) {
    ZemSprite sprite(spriteWidth, spriteHeight);
    paint(sprite);
    sprite.setPosition(20, 10);
    // The camera is subtracted: 20 - 5 = 15 and 10 - 3 = 7.
    sprite.update(5, 3);
    EXPECT_EQ(sprite.drawX, 15.0f);
    EXPECT_EQ(sprite.drawY, 7.0f);
    EXPECT_EQ(pixel(15, 7), mapped(spriteColour()));
    EXPECT_EQ(pixel(14, 7), background());
    // With no arguments the camera is at 0, 0. The first draw covered 15 to 18 by 7 to 9, so a red
    // pixel at 20, 10 can only come from this one.
    sprite.update();
    EXPECT_EQ(sprite.drawX, 20.0f);
    EXPECT_EQ(sprite.drawY, 10.0f);
    EXPECT_EQ(pixel(20, 10), mapped(spriteColour()));
}

TEST_F(SpriteMotionTest, AHiddenSpriteIsNotDrawnButKeepsMovingAndAnimating) {
    const std::string file = writeStrip("strip.bmp", 2, 2, 3);
    ZemSprite sprite(file.c_str(), 3u);
    sprite.setPosition(30, 30);
    sprite.setVelocity(2, 0);
    sprite.setMoveInterval(10);
    sprite.setFrameInterval(10);
    sprite.hide();
    // 11 ms is more than both 10 ms intervals, so each timer steps once: x goes from 30 to 32 and
    // the frame from 0 to 1.
    clock().advance(11);
    sprite.update();
    EXPECT_EQ(sprite.getX(), 32);
    EXPECT_EQ(sprite.getFrame(), 1u);
    // Both the old and the new place are checked. Frame 0 is red and frame 1 green, so either
    // would show against the blue.
    for (int x : {30, 32}) EXPECT_EQ(pixel(x, 30), background()) << x;
}

TEST_F(SpriteMotionTest, OnScreenTakesTheTopLeftCornerOfAVisibleSprite) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float x, y;
        int camX, camY;
        bool visible;
        bool onScreen;
    };
    // The corner less the camera must lie within 0 to 320 and 0 to 240, upper ends excluded: 330 -
    // 20 = 310 is on, 5 - 6 = -1 is off. -0.5 is off although it truncates to 0, so the test is on
    // the float. NaN is off too.
    const Case cases[] = {
        {319.9f, 239.9f, 0, 0, true, true}, {0, 0, 0, 0, true, true},
        {320, 0, 0, 0, true, false},        {-0.5f, 10, 0, 0, true, false},
        {10, 240, 0, 0, true, false},       {10, -0.01f, 0, 0, true, false},
        {10, 10, 0, 0, false, false},       {330, 250, 20, 20, true, true},
        {5, 5, 6, 0, true, false},          {nan, 10, 0, 0, true, false},
        {10, nan, 0, 0, true, false},
    };
    for (const Case &c : cases) {
        ZemSprite sprite(spriteWidth, spriteHeight);
        sprite.x = c.x;
        sprite.y = c.y;
        sprite.setVisible(c.visible);
        // This call also sets drawX and drawY, so it must come before the checks on them below.
        EXPECT_EQ(sprite.isOnScreen(c.camX, c.camY), c.onScreen)
            << c.x << "," << c.y << " camera " << c.camX << "," << c.camY << " visible "
            << c.visible;
        // The draw position is moved whatever the answer.
        const float expectedX = c.x - static_cast<float>(c.camX);
        const float expectedY = c.y - static_cast<float>(c.camY);
        // NaN is not equal even to itself, so a NaN position needs the second half of the
        // condition.
        EXPECT_TRUE(sprite.drawX == expectedX || (std::isnan(c.x) && std::isnan(sprite.drawX)))
            << c.x << " draws at " << sprite.drawX;
        EXPECT_TRUE(sprite.drawY == expectedY || (std::isnan(c.y) && std::isnan(sprite.drawY)))
            << c.y << " draws at " << sprite.drawY;
    }
}

TEST_F(SpriteMotionTest, ToggleVisibleReturnsTheNewVisibility) {
    ZemSprite sprite(2, 2);
    // A new sprite starts visible, so the first toggle hides it.
    EXPECT_FALSE(sprite.toggleVisible());
    EXPECT_FALSE(sprite.isVisible());
    EXPECT_TRUE(sprite.toggleVisible());
    EXPECT_TRUE(sprite.isVisible());
}

}  // namespace
