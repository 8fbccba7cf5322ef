/*
 * Checks how a sprite gets its images, changes them and gives them up: cutting a strip or grid
 * into frames, colour key, alpha, filling, freeing, and the exit when loading fails. Pictures are
 * written with a known colour per frame, so reading a pixel back tells which part of the picture a
 * frame came from. Two link seams help: one fails a chosen SDL_DisplayFormat call, the other logs
 * freed surfaces. The sprite's sheet is kept apart from its frames, except in a blank sprite,
 * where the two are one surface.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "DisplayFormatSeam.h"
#include "ExactDelete.h"
#include "FreeSurfaceLog.h"
#include "SpriteTest.h"
#include "ZemSprite.h"

namespace {

using SpriteImagesTest = SpriteTest;

// The surfaces a sprite owns, each listed once.
std::vector<SDL_Surface *> ownedSurfaces(const ZemSprite &sprite) {
    std::vector<SDL_Surface *> surfaces{sprite.sheet};
    for (unsigned i = 0; i < sprite.frameCount; ++i) {
        // A blank sprite's only frame is its sheet; without this test that surface would be listed
        // twice and the count of frees would not match.
        if (sprite.frames[i] != sprite.sheet) surfaces.push_back(sprite.frames[i]);
    }
    return surfaces;
}

TEST_F(SpriteImagesTest, StripIsCutIntoEqualFramesAndLeftoverColumnsAreDropped) {
    // 15 frames in 100 pixels: 6 pixels each, the 10 rightmost columns belong to no frame.
    const std::string file = writeStrip("strip.bmp", 6, 5, 15, 10);
    ZemSprite sprite(file.c_str(), 15);
    ASSERT_EQ(sprite.frameCount, 15u);
    EXPECT_EQ(sprite.getWidth(), 6);
    EXPECT_EQ(sprite.getHeight(), 5);
    EXPECT_EQ(sprite.lastFrame, 14u);
    for (unsigned k = 0; k < 15; ++k) {
        SDL_Surface *frame = sprite.frames[k];
        EXPECT_EQ(frame->w, 6) << "frame " << k;
        EXPECT_EQ(frame->h, 5) << "frame " << k;
        // Frames must be in the screen's pixel format, or comparing their raw pixels with mapped
        // colours would mean nothing.
        EXPECT_EQ(frame->format->BitsPerPixel, screen()->format->BitsPerPixel) << "frame " << k;
        // The two opposite corners and an inner pixel, so a frame cut one column off shows a
        // neighbour's colour.
        for (auto [x, y] : {std::pair{0, 0}, {5, 4}, {3, 2}}) {
            EXPECT_EQ(pixel(frame, x, y), mapped(frameColour(k)))
                << "frame " << k << " at " << x << "," << y;
        }
    }
}

TEST_F(SpriteImagesTest, GridFramesAreNumberedAlongEachRowThenDown) {
    // 3 columns, 2 rows of 4x3 frames; the frame in column c, row r is painted colour c + 3r.
    const std::string file = writePicture("grid.bmp", 12, 6, [](int x, int y) {
        // Pixel (9, 4), for example, lies in column 2, row 1, and gets colour 2 + 3 * 1 = 5.
        return frameColour(static_cast<unsigned>(x / 4 + 3 * (y / 3)));
    });
    ZemSprite sprite(file.c_str(), 3u, 2u);
    ASSERT_EQ(sprite.frameCount, 6u);
    EXPECT_EQ(sprite.getWidth(), 4);
    EXPECT_EQ(sprite.getHeight(), 3);
    for (unsigned k = 0; k < 6; ++k) {
        EXPECT_EQ(pixel(sprite.frames[k], 0, 0), mapped(frameColour(k))) << "frame " << k;
        // The far corner of the 4x3 frame; with (0, 0) above it fixes the position of the cut both
        // ways.
        EXPECT_EQ(pixel(sprite.frames[k], 3, 2), mapped(frameColour(k))) << "frame " << k;
    }
}

TEST_F(SpriteImagesTest, EveryConstructorLeavesAStillVisibleSpriteOnFrameZeroWithOneStackEntry) {
    // A start time other than 0, so the checks below can tell a time taken from the clock from one
    // merely set to zero.
    clock().reset(1234);
    const std::string strip = writeStrip("strip.bmp", 4, 4, 5);
    const std::string grid = writeStrip("grid.bmp", 4, 2, 6);  // 3x2 of 4x1
    struct Case {
        const char *what;
        ExactPtr<ZemSprite> sprite;
        unsigned frames;
    };
    Case cases[] = {
        {"strip", makeExact<ZemSprite>(strip.c_str(), 5u), 5},
        {"grid", makeExact<ZemSprite>(grid.c_str(), 3u, 2u), 6},
        {"blank", makeExact<ZemSprite>(7, 3), 1},
    };
    for (const Case &c : cases) {
        const ZemSprite &s = *c.sprite;
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(s.isVisible());
        EXPECT_EQ(s.getFrame(), 0u);
        EXPECT_EQ(s.frameSurface, s.frames[0]);
        EXPECT_EQ(s.frameCount, c.frames);
        EXPECT_EQ(s.x, 0.0f);
        EXPECT_EQ(s.y, 0.0f);
        EXPECT_EQ(s.drawX, 0.0f);
        EXPECT_EQ(s.drawY, 0.0f);
        EXPECT_EQ(s.vx + s.vy + s.ax + s.ay, 0.0f);
        EXPECT_EQ(s.moveInterval + s.frameInterval + s.accelerationInterval, 0u);
        EXPECT_EQ(s.lastMoveTime, 1234u);
        EXPECT_EQ(s.lastFrameTime, 1234u);
        EXPECT_EQ(s.lastAccelerationTime, 1234u);
        EXPECT_FALSE(s.oneShot);
        // Each constructor leaves one entry behind: the full range, no loop, no passes left and
        // interval 0, which keeps the sprite on frame 0 until a setting is made.
        ASSERT_EQ(s.animationTop, 0);
        const AnimationRecord &entry = s.animationStack[0];
        EXPECT_EQ(entry.frame, 0u);
        EXPECT_EQ(entry.firstFrame, 0u);
        EXPECT_EQ(entry.lastFrame, c.frames - 1);
        EXPECT_FALSE(entry.loopForever);
        EXPECT_EQ(entry.loopsLeft, 0);
        EXPECT_EQ(entry.frameInterval, 0u);
    }
}

TEST_F(SpriteImagesTest, SetFrameClampsToTheLastFrame) {
    const std::string file = writeStrip("strip.bmp", 2, 2, 5);
    ZemSprite sprite(file.c_str(), 5u);
    // -1 turns into the largest unsigned value and is clamped like any other index past the end.
    // Ending on 0 shows that clamping does not hold the sprite on its last frame.
    const std::pair<unsigned, unsigned> cases[] = {
        {3, 3}, {4, 4}, {5, 4}, {1000, 4}, {static_cast<unsigned>(-1), 4}, {0, 0},
    };
    for (auto [index, expected] : cases) {
        sprite.setFrame(index);
        EXPECT_EQ(sprite.getFrame(), expected) << "setFrame(" << index << ")";
        EXPECT_EQ(sprite.frameSurface, sprite.frames[expected]) << "setFrame(" << index << ")";
    }
}

TEST_F(SpriteImagesTest, InsetsAreATenthOfTheFrameSizeTruncated) {
    struct Case {
        int width, height, insetX, insetY;
    };
    // Integer division by ten: 25 gives 2, 19 gives 1, and 9 gives 0, so a side under ten pixels
    // has no inset.
    const Case cases[] = {{25, 9, 2, 0}, {9, 25, 0, 2}, {10, 19, 1, 1}, {64, 48, 6, 4}};
    for (const Case &c : cases) {
        ZemSprite sprite(c.width, c.height);
        EXPECT_EQ(sprite.insetX, c.insetX) << c.width << "x" << c.height;
        EXPECT_EQ(sprite.insetY, c.insetY) << c.width << "x" << c.height;
    }
}

TEST_F(SpriteImagesTest, BlankSpriteIsWhiteAndAWhiteKeyMakesItTransparent) {
    ZemSprite sprite(5, 4);
    EXPECT_EQ(sprite.sheet, sprite.frames[0]);
    EXPECT_EQ(sprite.getWidth(), 5);
    EXPECT_EQ(sprite.getHeight(), 4);
    EXPECT_EQ(sprite.frames[0]->w, 5);
    EXPECT_EQ(sprite.frames[0]->h, 4);
    fillScreen(mapped(0, 0, 255));
    sprite.setPosition(10, 20);
    sprite.update();
    // A 5x4 sprite at (10, 20) covers columns 10 to 14 and rows 20 to 23; these are its first and
    // last pixels.
    for (auto [x, y] : {std::pair{10, 20}, {14, 23}}) {
        EXPECT_EQ(pixel(x, y), mapped(255, 255, 255)) << x << "," << y;
    }
    // One column past the right edge, where the blue background must remain.
    EXPECT_EQ(pixel(15, 23), mapped(0, 0, 255));

    sprite.setColorKey(255, 255, 255);
    fillScreen(mapped(0, 0, 255));
    sprite.draw();
    // The same two pixels now show the blue beneath, as the white ones are keyed out.
    for (auto [x, y] : {std::pair{10, 20}, {14, 23}}) {
        EXPECT_EQ(pixel(x, y), mapped(0, 0, 255)) << x << "," << y;
    }
}

TEST_F(SpriteImagesTest, ColourKeyIsMappedForTheScreenAndSetOnTheSheetAndEveryFrame) {
    const std::string file = writeStrip("strip.bmp", 3, 3, 4);
    ZemSprite sprite(file.c_str(), 4u);
    sprite.setColorKey(106, 76, 48);
    EXPECT_EQ(sprite.colorKey, mapped(106, 76, 48));
    // The run-length request leaves SDL_RLEACCELOK on a surface in SDL 1.2; the SDL 1.2 layer over
    // SDL 2 drops it. Each surface must carry what the same request gives a surface of our own.
    SDL_Surface *asked = SDL_ConvertSurface(sprite.sheet, sprite.sheet->format, 0);
    ASSERT_NE(asked, nullptr) << SDL_GetError();
    SDL_SetColorKey(asked, SDL_SRCCOLORKEY | SDL_RLEACCEL, sprite.colorKey);
    // Read before the copy is freed, since its flags are gone afterwards.
    const Uint32 runLengthFlag = asked->flags & SDL_RLEACCELOK;
    SDL_FreeSurface(asked);
    std::vector<SDL_Surface *> surfaces = ownedSurfaces(sprite);
    for (size_t i = 0; i < surfaces.size(); ++i) {
        SDL_Surface *surface = surfaces[i];
        EXPECT_TRUE(surface->flags & SDL_SRCCOLORKEY) << "surface " << i;
        EXPECT_EQ(surface->flags & SDL_RLEACCELOK, runLengthFlag) << "surface " << i;
        EXPECT_EQ(surface->format->colorkey, sprite.colorKey) << "surface " << i;
    }
}

TEST_F(SpriteImagesTest, AlphaFadesTheFramesAndLeavesTheSheet) {
    const std::string file = writeStrip("strip.bmp", 3, 3, 4);
    ZemSprite sprite(file.c_str(), 4u);
    // Taken before fading, because the sheet's alpha and flag must both be the same afterwards,
    // whatever they were.
    const Uint8 sheetAlpha = sprite.sheet->format->alpha;
    const Uint32 sheetAlphaFlag = sprite.sheet->flags & SDL_SRCALPHA;
    // Opaque until faded: with the flag on, the SDL 1.2 layer over SDL 2 blends every keyed blit.
    for (unsigned k = 0; k < sprite.frameCount; ++k) {
        EXPECT_FALSE(sprite.frames[k]->flags & SDL_SRCALPHA) << "frame " << k;
    }
    sprite.setAlpha(190);
    for (unsigned k = 0; k < sprite.frameCount; ++k) {
        EXPECT_TRUE(sprite.frames[k]->flags & SDL_SRCALPHA) << "frame " << k;
        EXPECT_EQ(sprite.frames[k]->format->alpha, 190) << "frame " << k;
    }
    EXPECT_EQ(sprite.sheet->format->alpha, sheetAlpha);
    EXPECT_EQ(sprite.sheet->flags & SDL_SRCALPHA, sheetAlphaFlag);
}

TEST_F(SpriteImagesTest, FillFrameFillsThatFrameOnlyAndRefusesAnIndexOutsideTheFrames) {
    const std::string file = writeStrip("strip.bmp", 3, 2, 3);
    const struct {
        int index;
        int filled;  // the frame that turns black; -1 for none
    } cases[] = {{1, 1}, {0, 0}, {2, 2}, {3, -1}, {-1, -1}, {INT_MAX, -1}, {INT_MIN, -1}};
    for (auto [index, filled] : cases) {
        // A new sprite for each case, so that a frame filled in one cannot pass for a fill in the
        // next.
        ZemSprite sprite(file.c_str(), 3u);
        sprite.fillFrame(index, mapped(0, 0, 0));
        for (int k = 0; k < 3; ++k) {
            // For a refused index `filled` is -1, which matches no k, so all three frames must
            // keep their own colours.
            const Uint32 expected = k == filled ? mapped(0, 0, 0) : mapped(frameColour(k));
            for (auto [x, y] : {std::pair{0, 0}, {2, 1}}) {
                EXPECT_EQ(pixel(sprite.frames[k], x, y), expected)
                    << "fillFrame(" << index << "): frame " << k << " at " << x << "," << y;
            }
        }
    }
}

TEST_F(SpriteImagesTest, DestructionFreesEveryOwnedSurfaceExactlyOnce) {
    const std::string strip = writeStrip("strip.bmp", 3, 2, 4);
    const std::string grid = writeStrip("grid.bmp", 3, 2, 4);
    struct Case {
        const char *what;
        ExactPtr<ZemSprite> sprite;
        size_t surfaces;
    };
    // A cut picture owns its sheet and four frames, 5 surfaces in all, whether strip or grid; a
    // blank one owns a single surface.
    Case cases[] = {
        {"strip", makeExact<ZemSprite>(strip.c_str(), 4u), 5},
        {"grid", makeExact<ZemSprite>(grid.c_str(), 2u, 2u), 5},
        {"blank", makeExact<ZemSprite>(3, 3), 1},
    };
    for (Case &c : cases) {
        c.sprite->setColorKey(255, 255, 255);
        // Listed while the sprite still exists; after the reset its fields can no longer be read,
        // and the pointers serve only for comparison with the log.
        const std::vector<SDL_Surface *> owned = ownedSurfaces(*c.sprite);
        EXPECT_EQ(owned.size(), c.surfaces) << c.what;
        // Opened after the sprites are built, so surfaces freed during construction are not
        // counted, and closed at the end of each round, so the next case starts with an empty log.
        FreeSurfaceLog log;
        c.sprite.reset();
        for (SDL_Surface *surface : owned) {
            EXPECT_EQ(log.timesFreed(surface), 1) << c.what << " surface " << surface;
        }
        // One free for each owned surface and the same total together mean that no other surface
        // was freed.
        EXPECT_EQ(log.freed().size(), owned.size()) << c.what;
    }
}

TEST_F(SpriteImagesTest, APictureThatCannotBeCutIntoFramesEndsTheGameNamingTheFile) {
    struct Case {
        const char *what;
        int width, height;
        unsigned columns, rows;
        const char *message;
        // The seam counts from 1, the picture's own conversion, so 2 is the first frame and 3 the
        // next; 0 leaves SDL alone.
        int failingConversion = 0;  // SDL_DisplayFormat call, from the picture's own, that fails
    };
    // The size cases come down to a frame of no pixels: 14 / 15 columns gives width 0, and 1 / 2
    // rows gives height 0. The memory cases use a picture that does fit, three frames of 10x10, so
    // that only the failed conversion can end the program.
    const Case cases[] = {
        {"strip narrower than its frames", 14, 10, 15, 1,
         "14x10 pixels is too small for 15 frames"},
        {"grid lower than its rows", 30, 1, 3, 2, "30x1 pixels is too small for 3x2 frames"},
        {"no frames at all", 30, 10, 0, 1, "a sprite needs at least one frame"},
        // SDL out of memory: after the picture's conversion, the first frame's, then a copy's.
        {"no memory for the first frame", 30, 10, 3, 1, "Out of memory", 2},
        {"no memory for a further frame", 30, 10, 3, 1, "Out of memory", 3},
    };
    // In this style the child process runs the test program anew instead of going on from a bare
    // fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const Case &c : cases) {
        // The seam is set inside the child, just before the sprite is built, so the count starts
        // at the picture's conversion and the parent's counter stays at 0.
        const std::string file =
            writePicture("tiny.bmp", c.width, c.height, [](int, int) { return frameColour(0); });
        // failLoad writes on standard output: send it where the death test looks.
        EXPECT_EXIT(
            {
                std::fflush(stdout);
                dup2(STDERR_FILENO, STDOUT_FILENO);
                failDisplayFormatCall(c.failingConversion);
                ZemSprite sprite(file.c_str(), c.columns, c.rows);
            },
            ::testing::ExitedWithCode(1), std::string("Unable to load .*tiny.bmp: ") + c.message)
            << c.what;
    }
}

}  // namespace
