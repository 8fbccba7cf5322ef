/*
 * Checks how BulletPool hands out bullets and how a ZemBullet lives and retires. A pool owns a
 * fixed set of bullets; emit() activates an idle one if enough time has passed, and update() moves
 * and draws the active ones until they are found off the screen or hidden, when they go idle and
 * can be emitted again. The tests advance a simulated clock by hand, typically one millisecond
 * past an interval, because an interval must be exceeded and not merely reached. Frames have
 * distinct colours, so one pixel tells which frame was drawn.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BulletPool.h"
#include "SpriteTest.h"

namespace {

class BulletPoolTest : public SpriteTest {
  protected:
    // The base fixture has to be set up first, as the fill and the strip file rely on it. The
    // black background differs from the frame colours the tests look for.
    void SetUp() override {
        SpriteTest::SetUp();
        fillScreen(background());
        file = writeStrip("zzz.bmp", 4, 4, 15);
    }
    Uint32 background() { return mapped(0, 0, 0); }

    // The index of `bullet` in `pool`, or -1 for none.
    static int indexOf(const BulletPool &pool, const ZemBullet *bullet) {
        for (unsigned i = 0; i < pool.size(); ++i) {
            if (pool.at(i) == bullet) return static_cast<int>(i);
        }
        return -1;
    }

    std::string file;  // 15 frames of 4x4, frame k in frameColour(k)
};

TEST_F(BulletPoolTest, APoolOfNoBulletsHoldsOneAndAtIsBoundChecked) {
    // A request for zero bullets is raised to one, so at(0) exists even then.
    BulletPool empty(0, file.c_str(), 15);
    EXPECT_EQ(empty.size(), 1u);
    BulletPool pool(6, file.c_str(), 15);
    ASSERT_EQ(pool.size(), 6u);
    for (unsigned i = 0; i < 6; ++i) {
        ASSERT_NE(pool.at(i), nullptr) << i;
        EXPECT_FALSE(pool.at(i)->active) << i;
        EXPECT_EQ(pool.at(i)->frameCount, 15u) << i;
        // Comparing each bullet with those before it proves that the pool holds distinct objects
        // and not one repeated.
        for (unsigned j = 0; j < i; ++j) EXPECT_NE(pool.at(i), pool.at(j)) << i << " and " << j;
    }
    EXPECT_EQ(pool.at(6), nullptr);
    // -1 becomes the largest unsigned value, which shows that the bound check also holds far
    // beyond the size.
    EXPECT_EQ(pool.at(static_cast<unsigned>(-1)), nullptr);
}

TEST_F(BulletPoolTest, EmissionsComeOnlyWhenMoreThanTheIntervalHasPassed) {
    struct Attempt {
        Uint32 at;    // ms after the pool was built
        int emitted;  // index of the bullet handed out, -1 for none
    };
    struct Case {
        const char *what;
        Uint32 start;
        Uint32 interval;
        unsigned bullets;
        std::vector<Attempt> attempts;
    };
    // With 500 ms the attempt at 500 fails and the one at 501 succeeds, so a refusal for lack of
    // time does not restart the interval. The next emission is measured from 501: at 1001 exactly
    // 500 ms have passed, which is refused, and 1002 is accepted.
    const Case cases[] = {
        {"500 ms", 0, 500, 6, {{500, -1}, {501, 0}, {1001, -1}, {1002, 1}}},
        {"500 ms across the wrap", 0xFFFFFF00u, 500, 6, {{100, -1}, {500, -1}, {501, 0}}},
        {"no interval: while a bullet is idle", 0, 0, 3, {{0, 0}, {0, 1}, {0, 2}, {0, -1}}},
    };
    for (const Case &c : cases) {
        // The clock is set before the pool is built because the pool counts its first interval
        // from its construction.
        clock().reset(c.start);
        BulletPool pool(c.bullets, file.c_str(), 15);
        pool.setEmissionInterval(c.interval);
        for (const Attempt &attempt : c.attempts) {
            // Attempt times are absolute within a case, so only the remainder is added. Unsigned
            // subtraction keeps this right across the wrap: from 0xFFFFFF00 the clock reads 244
            // after 500 ms, and 244 - 0xFFFFFF00 is 500 again.
            clock().advance(attempt.at - (clock().now() - c.start));
            EXPECT_EQ(indexOf(pool, pool.emit()), attempt.emitted)
                << c.what << ", at " << attempt.at;
        }
        if (c.interval == 0) {
            EXPECT_EQ(pool.lastEmission, c.start) << c.what;
        }
    }
}

TEST_F(BulletPoolTest, ARefusalForWantOfIdleBulletsStillRestartsTheInterval) {
    BulletPool pool(2, file.c_str(), 15);
    pool.setEmissionInterval(500);
    clock().advance(501);
    ASSERT_EQ(pool.emit(), pool.at(0));
    clock().advance(501);
    ASSERT_EQ(pool.emit(), pool.at(1));
    clock().advance(501);
    EXPECT_EQ(pool.emit(), nullptr);
    // Three advances of 501 give 1503, the time of the refused attempt and not of the last bullet
    // handed out at 1002.
    EXPECT_EQ(pool.lastEmission, 1503u);
    pool.at(0)->active = false;
    clock().advance(300);
    // Bullet 0 is idle again, but only 300 ms have passed since 1503. This refusal is for time and
    // leaves the start at 1503, so another 201 ms make 501 and the next attempt succeeds.
    EXPECT_EQ(pool.emit(), nullptr);
    clock().advance(201);
    EXPECT_EQ(pool.emit(), pool.at(0));
}

TEST_F(BulletPoolTest, EmitHandsOutTheLowestIdleBulletAndChangesNothingElse) {
    BulletPool pool(4, file.c_str(), 15);
    // No emission interval has been set, so all four bullets can be taken without advancing the
    // clock.
    for (unsigned i = 0; i < 4; ++i) pool.emit();
    ZemBullet *third = pool.at(2);
    third->active = false;
    pool.at(1)->active = false;
    third->setPosition(40, 50);
    third->setVelocity(1, 2);
    third->setMoveInterval(30);
    third->setFrame(7);
    third->hide();
    // Bullet 2 was released first, but bullet 1 is handed out first: the index decides, not the
    // order of release.
    ASSERT_EQ(pool.emit(), pool.at(1));
    ASSERT_EQ(pool.emit(), third);
    EXPECT_TRUE(third->active);
    EXPECT_EQ(third->getX(), 40);
    EXPECT_EQ(third->getY(), 50);
    EXPECT_EQ(third->getVelocityY(), 2.0f);
    EXPECT_EQ(third->moveInterval, 30u);
    EXPECT_EQ(third->getFrame(), 7u);
    EXPECT_FALSE(third->isVisible());
}

// A bullet of a subclass, as the sprite's hooks are there for, counting its movement steps.
class CountingBullet final : public ZemBullet {
  public:
    using ZemBullet::ZemBullet;
    // Called through the sprite's movement step, so the count shows whether a step happened even
    // where the position alone would not.
    void onMove() override { ++moves; }
    int moves = 0;
};

TEST_F(BulletPoolTest, AnUpdateMovesAndDrawsAnActiveBulletOnTheScreenAndRetiresOneOffIt) {
    // The bullet's own update, whatever type it is called through.
    const struct {
        const char *what;
        void (*update)(CountingBullet &);
    } calls[] = {
        {"update() as a bullet", [](CountingBullet &b) { static_cast<ZemBullet &>(b).update(); }},
        {"update(0, 0) as a bullet",
         [](CountingBullet &b) { static_cast<ZemBullet &>(b).update(0, 0); }},
        {"update() as a sprite", [](CountingBullet &b) { static_cast<ZemSprite &>(b).update(); }},
        {"update(0, 0) as a sprite",
         [](CountingBullet &b) { static_cast<ZemSprite &>(b).update(0, 0); }},
    };
    struct Case {
        const char *what;
        float x, y;
        bool visible, active;
        bool drawn, activeAfter;
    };
    // The position is judged as a float: -0.5 counts as off the screen although it would truncate
    // to row 0. On the far side 320 is already outside, since columns run from 0 to 319.
    const Case cases[] = {
        {"active at (0, 0)", 0, 0, true, true, true, true},
        {"active at (310.5, 230.9)", 310.5f, 230.9f, true, true, true, true},
        {"inactive on the screen", 100, 100, true, false, false, false},
        {"x equal to the screen width", 320, 100, true, true, false, false},
        {"y just above the screen", 100, -0.5f, true, true, false, false},
        {"hidden on the screen", 100, 100, false, true, false, false},
    };
    for (const auto &call : calls) {
        for (const Case &c : cases) {
            SCOPED_TRACE(call.what);
            fillScreen(background());
            // The bullet is built at time 0, so the later advance of 11 ms exceeds each of its 10
            // ms intervals exactly once.
            clock().reset(0);
            CountingBullet bullet(file.c_str(), 15);
            bullet.setColorKey(255, 255, 255);
            bullet.x = c.x;
            bullet.y = c.y;
            bullet.setVisible(c.visible);
            bullet.active = c.active;
            bullet.setFrame(3);
            bullet.setVelocity(0, 0.25f);
            bullet.setMoveInterval(10);
            bullet.setFrameInterval(10);
            bullet.setAccelerationInterval(10);
            clock().advance(11);
            call.update(bullet);

            // Where the frame lands: the position after this update's movement step.
            const int left = static_cast<int>(bullet.x);
            const int top = static_cast<int>(bullet.y);
            const bool inside = left >= 0 && left < 320 && top >= 0 && top < 240;
            // For y = -0.5 the bullet stays put and top truncates to 0, so the pixel is read and
            // must not show the frame. For x = 320 there is no such pixel to read.
            if (inside) {
                // Frame 4 and not 3 is expected, because the animation steps before the frame is
                // drawn.
                EXPECT_EQ(pixel(left, top) == mapped(frameColour(4)), c.drawn) << c.what;
            }
            EXPECT_EQ(bullet.active, c.activeAfter) << c.what;
            const bool stepped = c.drawn;
            EXPECT_EQ(bullet.y, stepped ? c.y + 0.25f : c.y) << c.what;
            EXPECT_EQ(bullet.moves, stepped ? 1 : 0) << c.what;
            EXPECT_EQ(bullet.getFrame(), stepped ? 4u : 3u) << c.what;
            // Retiring clears the active flag and leaves visibility alone, so a bullet hidden by
            // its user is still hidden when emitted again.
            EXPECT_EQ(bullet.isVisible(), c.visible) << c.what;
            if (c.active && !c.activeAfter) {
                // Retired: stopped, but keeping its place, velocity and frame.
                EXPECT_EQ(bullet.moveInterval, 0u) << c.what;
                EXPECT_EQ(bullet.frameInterval, 0u) << c.what;
                EXPECT_EQ(bullet.accelerationInterval, 0u) << c.what;
                EXPECT_EQ(bullet.getVelocityY(), 0.25f) << c.what;
            }
        }
    }
}

TEST_F(BulletPoolTest, ABulletMovingOffTheScreenIsDrawnOnceMoreAgainstTheEdgeThenRetires) {
    ZemBullet bullet(file.c_str(), 15);
    bullet.active = true;
    bullet.setPosition(10, 2);
    bullet.setVelocity(0, -5.2f);
    bullet.setMoveInterval(160);
    clock().advance(161);
    bullet.update();
    // The step takes y from 2 to 2 - 5.2 = -3.2. The bullet stays active because the update judged
    // the position before moving it.
    EXPECT_LT(bullet.y, 0.0f);
    EXPECT_TRUE(bullet.active);
    EXPECT_EQ(pixel(10, 0), mapped(frameColour(0)));
    // Wiping the screen makes sure that a frame drawn by the second update would be noticed.
    fillScreen(background());
    clock().advance(1);
    bullet.update();
    EXPECT_FALSE(bullet.active);
    EXPECT_EQ(pixel(10, 0), background());
}

TEST_F(BulletPoolTest, AReEmittedBulletResumesItsAnimationWhereItRetired) {
    BulletPool pool(1, file.c_str(), 15);
    ZemBullet *bullet = pool.emit();
    ASSERT_NE(bullet, nullptr);
    bullet->setFrameInterval(10);
    // Each round passes 11 ms against an interval of 10, so five rounds advance the animation from
    // frame 0 to frame 5.
    for (int i = 0; i < 5; ++i) {
        clock().advance(11);
        pool.update();
    }
    EXPECT_EQ(bullet->getFrame(), 5u);
    // Column 400 is beyond the screen, so the next update retires the bullet, which also sets its
    // intervals to 0.
    bullet->x = 400;
    pool.update();
    ASSERT_FALSE(bullet->active);
    ASSERT_EQ(pool.emit(), bullet);
    // The place and the frame interval have to be set again after emission: emit() restores
    // neither, and at x = 400 the bullet would retire at once.
    bullet->x = 0;
    bullet->setFrameInterval(10);
    clock().advance(11);
    pool.update();
    EXPECT_EQ(bullet->getFrame(), 6u);
}

TEST_F(BulletPoolTest, ThePoolKeysEveryBulletAndDrawsThemInListOrder) {
    BulletPool pool(3, file.c_str(), 15);
    // The colour of frame 2 becomes the key, which makes that whole frame transparent for every
    // bullet in the pool.
    pool.setColorKey(frameColour(2).r, frameColour(2).g, frameColour(2).b);
    for (unsigned i = 0; i < 3; ++i) {
        EXPECT_EQ(pool.at(i)->colorKey, mapped(frameColour(2))) << i;
        EXPECT_TRUE(pool.at(i)->frameSurface->flags & SDL_SRCCOLORKEY) << i;
    }
    // All three at one place: the last drawn is on top, and a keyed frame lets it through.
    for (unsigned frame : {1u, 3u, 2u}) {
        ZemBullet *bullet = pool.emit();
        bullet->setPosition(60, 60);
        bullet->setFrame(frame);
    }
    pool.update();
    // Bullets 0, 1 and 2 show frames 1, 3 and 2. Bullet 2 is drawn last but is all key colour, so
    // frame 3 of bullet 1 stays on top.
    EXPECT_EQ(pixel(61, 61), mapped(frameColour(3)));
    pool.at(1)->active = false;
    pool.update();
    // The screen is not cleared between the updates; bullet 0 is drawn over the old pixel, and the
    // idle bullet 1 no longer covers it.
    EXPECT_EQ(pixel(61, 61), mapped(frameColour(1)));
}

}  // namespace
