// What the game computes must come out the same on the console's processor family (32-bit ARM,
// run under qemu by the cross build) as on the PC. The tables below were recorded by the native
// build; both builds check them bit for bit.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <vector>

#include "ScreenTest.h"
#include "ZemSprite.h"

namespace {

// Which sheep bolts, the wait before it, the grazing frames and the bleats all come from rand():
// a scripted run of the game replays only if the C library's sequence is the same.
TEST(RandomSequence, FirstValuesAfterSeedingAreTheRecordedOnes) {
    struct Case {
        unsigned seed;
        std::vector<int> first;
    };
    const Case cases[] = {
        {1,
         {1804289383, 846930886, 1681692777, 1714636915, 1957747793, 424238335, 719885386,
          1649760492, 596516649, 1189641421, 1025202362, 1350490027}},
        // glibc takes seed 0 as 1.
        {0, {1804289383, 846930886, 1681692777}},
        {42, {71876166, 708592740, 1483128881, 907283241, 442951012, 537146758}},
        {4294967295u, {254925627, 1205188300, 366127624, 1401405153, 76053476, 1604170158}},
    };
    for (const Case &c : cases) {
        srand(c.seed);
        for (size_t i = 0; i < c.first.size(); ++i) {
            EXPECT_EQ(rand(), c.first[i]) << "seed " << c.seed << ", value " << i;
        }
    }
}

std::string exact(float value) {
    std::ostringstream text;
    text << std::hexfloat << value;
    return text.str();
}

// A white 4x4 sprite moved by the engine's timers over a fixed run of frames on the seam clock;
// then the position it reached, exactly, and where it is drawn.
class SpriteParityTest : public ScreenTest {};

TEST_F(SpriteParityTest, PositionsAfterAFixedRunOfUpdatesAreTheRecordedOnes) {
    struct Case {
        const char *what;
        int startX, startY;
        float vx, vy, ax, ay;
        Uint32 moveInterval, accelerationInterval;
        Uint32 frameMs;  // the clock's step before each update
        int updates;
        int camX, camY;
        float x, y;          // reached, to the last bit
        int drawnX, drawnY;  // top-left white pixel on the screen; -1: none
    };
    const Case cases[] = {
        // The game's own motions: a sheep's bolt, on screen and past its right edge, and a "zzz".
        {"a bolting sheep", 3, 36, 10.0f, 0, 1.6f, 0, 20, 20, 16, 20, 0, 0, 0x1.5e0002p+7f,
         0x1.2p+5f, 175, 36},
        {"a bolting sheep off the screen", 7, 180, 10.0f, 0, 1.6f, 0, 20, 20, 16, 60, 0, 0,
         0x1.f57ffcp+9f, 0x1.68p+7f, -1, -1},
        {"a rising zzz", 112, 210, 0, -5.2f, 0, 0, 160, 0, 16, 150, 0, 0, 0x1.cp+6f, 0x1.1cccd2p+7f,
         112, 142},
        // Rounding that piles up over many steps.
        {"tenths added a thousand times", 0, 0, 0.1f, 0.2f, 0, 0, 1, 0, 2, 1000, 0, 0,
         0x1.8fff06p+6f, 0x1.8fff06p+7f, 99, 199},
        // Negative positions: converted to a blit coordinate they must clamp to the edge, where
        // a bare float-to-unsigned conversion wraps on the PC but saturates on ARM.
        {"drifting left and up past the edges", 2, 5, -0.3f, 0.7f, -0.01f, -0.03f, 10, 50, 7, 400,
         0, 0, -0x1.abfff6p+6f, -0x1.fffe34p+0f, 0, 0},
        {"under a moving camera", 150, 120, 0.37f, -0.11f, 0.003f, 0.0017f, 15, 40, 10, 300, 40,
         -20, 0x1.b5a3d6p+7f, 0x1.bc312ap+6f, 178, 131},
    };
    for (const Case &c : cases) {
        clock().reset();
        ZemSprite sprite(4, 4);
        sprite.setPosition(c.startX, c.startY);
        sprite.setVelocity(c.vx, c.vy);
        sprite.setAcceleration(c.ax, c.ay);
        sprite.setMoveInterval(c.moveInterval);
        sprite.setAccelerationInterval(c.accelerationInterval);
        for (int i = 0; i < c.updates; ++i) {
            clock().advance(c.frameMs);
            sprite.update(c.camX, c.camY);
        }
        EXPECT_EQ(sprite.x, c.x) << c.what << ": x " << exact(sprite.x);
        EXPECT_EQ(sprite.y, c.y) << c.what << ": y " << exact(sprite.y);

        fillScreen(0);
        sprite.draw();
        int drawnX = -1, drawnY = -1;
        const Uint32 white = mapped(255, 255, 255);
        for (int y = 0; y < 240 && drawnX < 0; ++y) {
            for (int x = 0; x < 320; ++x) {
                if (pixel(x, y) == white) {
                    drawnX = x;
                    drawnY = y;
                    break;
                }
            }
        }
        EXPECT_EQ(drawnX, c.drawnX) << c.what;
        EXPECT_EQ(drawnY, c.drawnY) << c.what;
    }
}

}  // namespace
