/*
 * Checks a score screen's average, its drawn pixels and the order in which its surfaces are freed.
 * The expected picture is composed here pixel by pixel from the same bitmap and width files,
 * without the font class, so a drawing error cannot hide on both sides of the comparison. Tests
 * that show a screen script a key press on the seam clock first, because the screen waits for one
 * before it returns. File names are relative, so the data folder must be the working directory.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "FreeSurfaceLog.h"
#include "ScoreScreen.h"
#include "ScreenTest.h"

namespace {

class ScoreScreenTest : public ScreenTest {
  protected:
    // A picture as the display shows it, loaded apart from the code under test.
    static SDL_Surface *displayPicture(const char *file) {
        // Conversion gives the pixels the display's own format, so that their raw values can be
        // compared with the screen's. It needs a video mode to be set already. The caller owns the
        // returned surface.
        SDL_Surface *loaded = SDL_LoadBMP(file);
        // EXPECT and not ASSERT, since ASSERT can only leave a function that returns void; the
        // null check below does the leaving.
        EXPECT_NE(loaded, nullptr) << file << ": " << SDL_GetError();
        if (loaded == nullptr) return nullptr;
        SDL_Surface *converted = SDL_DisplayFormat(loaded);
        SDL_FreeSurface(loaded);
        return converted;
    }

    static std::vector<Uint8> fontWidths() {
        // Starts at zero, so after a failed open every glyph of a line would land on the same pen
        // position.
        std::vector<Uint8> widths(256);
        FILE *file = std::fopen("vera.dat", "rb");
        EXPECT_NE(file, nullptr) << "vera.dat";
        if (file != nullptr) {
            EXPECT_EQ(std::fread(widths.data(), 1, 256, file), 256u) << "vera.dat";
            std::fclose(file);
        }
        return widths;
    }

    // The screen as it must look: the pre-filled colour, the background picture over it and the
    // non-black pixels of each glyph cell at the pens that the widths of vera.dat give.
    std::vector<Uint32> expectedScreen(Uint32 fill, const std::vector<std::string> &lines,
                                       const std::vector<std::pair<int, int>> &starts) {
        // Row by row, 320 values to a row: pixel (x, y) is at y * 320 + x.
        std::vector<Uint32> expected(320 * 240, fill);
        SDL_Surface *picture = displayPicture("Vemor.bmp");
        SDL_Surface *sheet = displayPicture("vera.bmp");
        std::vector<Uint8> widths = fontWidths();
        if (picture == nullptr || sheet == nullptr) return expected;
        // A picture smaller than the screen leaves the fill colour around it, and a larger one is
        // cut off.
        for (int y = 0; y < std::min(240, picture->h); ++y) {
            for (int x = 0; x < std::min(320, picture->w); ++x) {
                expected[y * 320 + x] = pixel(picture, x, y);
            }
        }
        // Compared after conversion to the display format, so a dark grey that turns black there
        // counts as transparent too.
        const Uint32 black = mapped(0, 0, 0);
        for (size_t line = 0; line < lines.size(); ++line) {
            // A copy of the pair, so moving the pen leaves the caller's starts as they were.
            auto [pen, top] = starts[line];
            // Unsigned, so that codes from 128 up stay positive as an index into the widths and as
            // a cell number.
            for (unsigned char code : lines[line]) {
                for (int cy = 0; cy < 16; ++cy) {
                    for (int cx = 0; cx < 16; ++cx) {
                        // The sheet has 16 cells of 16 by 16 pixels to a row: 'A' is 65, so its
                        // cell is column 1, row 4 and starts at (16, 64).
                        int sx = (code % 16) * 16 + cx, sy = (code / 16) * 16 + cy;
                        int x = pen + cx, y = top + cy;
                        // Without the test on x, a glyph running off the right edge would be
                        // written at the start of the next row, since x 320 of one row has the
                        // index of x 0 of the following one.
                        if (sx >= sheet->w || sy >= sheet->h || x < 0 || x >= 320 || y < 0 ||
                            y >= 240) {
                            continue;
                        }
                        Uint32 value = pixel(sheet, sx, sy);
                        if (value != black) expected[y * 320 + x] = value;
                    }
                }
                // The cell is 16 pixels wide whatever the width says, so after a narrower glyph
                // the next cell overlaps this one and its non-black pixels win.
                pen += widths[code];
            }
        }
        SDL_FreeSurface(picture);
        SDL_FreeSurface(sheet);
        return expected;
    }
};

TEST_F(ScoreScreenTest, AverageIsTheUnsignedSumDividedByFiveRoundedDown) {
    struct Case {
        Sint32 results[5];
        Sint32 average;
    };
    // The first sum is 2364, and 2364 / 5 = 472.8 gives 472. Five times -1 wraps to 4294967291 as
    // an unsigned 32-bit sum, which gives 858993458.
    const Case cases[] = {
        {{234, 999, 750, 180, 201}, 472},
        {{999, 999, 999, 999, 999}, 999},
        {{750, 750, 750, 750, 750}, 750},
        {{0, 0, 0, 0, 4}, 0},
        {{1, 1, 1, 1, 5}, 1},
        // Where signed arithmetic gives another answer: -1, -2, a 32-bit overflow, INT_MAX
        // with a wider sum and -858993460.
        {{-1, -1, -1, -1, -1}, 858993458},
        {{-10, 0, 0, 0, 0}, 858993457},
        {{1000000000, 1000000000, 1000000000, 0, 0}, 600000000},
        {{INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX}, 429496728},
        {{INT_MIN, INT_MIN, 0, 0, 0}, 0},
    };
    for (const Case &c : cases) {
        Sint32 results[5];
        std::copy(std::begin(c.results), std::end(c.results), results);
        ScoreScreen screen("Vemor.bmp", results);
        std::fill(std::begin(results), std::end(results), 7);  // the screen keeps its own copy
        std::ostringstream given;
        for (Sint32 r : c.results) given << r << " ";
        EXPECT_EQ(screen.average, c.average) << given.str();
        for (int k = 0; k < 5; ++k) EXPECT_EQ(screen.times[k], c.results[k]) << given.str();
    }
}

TEST_F(ScoreScreenTest, ShowsTheResultsAndTheAverageOverTheBackgroundPixelForPixel) {
    struct Case {
        Sint32 results[5];
        const char *average;
    };
    // The averages follow the unsigned rule: 2271 / 5 gives 454, and in the second case the two
    // extremes add up to -1, so the sum is 99997 and the average 19999.
    const Case cases[] = {
        // Numbers of different lengths push " milliseconds" to different places.
        {{234, 999, 750, 87, 201}, "454"},
        // Minus signs, the widest numbers and lines that run off the right edge.
        {{INT_MIN, INT_MAX, -1, 0, 99999}, "19999"},
    };
    for (const Case &c : cases) {
        std::vector<std::string> lines;
        std::vector<std::pair<int, int>> starts;
        // k is the number printed before the result, so the array index and the row offset both
        // use k - 1.
        for (int k = 1; k <= 5; ++k) {
            lines.push_back(std::to_string(k) + ". " + std::to_string(c.results[k - 1]) +
                            " milliseconds");
            starts.emplace_back(ScoreScreen::resultX,
                                ScoreScreen::firstResultY + ScoreScreen::resultSpacing * (k - 1));
        }
        lines.push_back(std::string("AVERAGE: ") + c.average + " milliseconds");
        starts.emplace_back(ScoreScreen::averageX, ScoreScreen::averageY);
        // Both the reference and the real screen start from this blue, so any part that the
        // picture leaves uncovered must match as well.
        const Uint32 fill = mapped(0, 0, 255);
        std::vector<Uint32> expected = expectedScreen(fill, lines, starts);

        ScoreScreen screen("Vemor.bmp", c.results);
        fillScreen(fill);
        clock().reset();
        clock().at(30, keyDown(SDLK_SPACE));  // a few frames, each drawn anew
        showScreen(&screen);

        int differing = 0, text = 0;
        std::ostringstream first;
        for (int y = 0; y < 240; ++y) {
            for (int x = 0; x < 320; ++x) {
                Uint32 want = expected[y * 320 + x], got = pixel(x, y);
                // Counts the reference pixels that differ from the bare background, which are
                // those changed by text.
                text += want != pixel(screen.image, x, y);
                if (want == got) continue;
                // Only the first five differences are described, to keep a failure readable, but
                // all are counted.
                if (++differing <= 5) {
                    first << " (" << x << "," << y << ") expected 0x" << std::hex << want
                          << " got 0x" << got << std::dec;
                }
            }
        }
        EXPECT_EQ(differing, 0) << c.average << ":" << first.str();
        // Guards against a reference that lost its text.
        EXPECT_GT(text, 500) << c.average;
    }
}

TEST_F(ScoreScreenTest, DestroyingTheScreenFreesTheGlyphSheetThenTheBackground) {
    const Sint32 results[5] = {234, 999, 750, 180, 201};
    auto screen = std::make_unique<ScoreScreen>("Vemor.bmp", results);
    clock().at(5, keyDown(SDLK_SPACE));
    showScreen(screen.get());  // drawn once, as in the game, so the sheet holds its RLE data
    // Both pointers are read before the reset, as the screen's members are gone afterwards; from
    // then on they are only compared, not followed.
    SDL_Surface *sheet = screen->font->glyphSheet;
    SDL_Surface *image = screen->image;
    FreeSurfaceLog log;
    screen.reset();
    // The whole list is compared, so a swapped order, a missing free or an additional logged one
    // fails.
    EXPECT_EQ(log.freed(), (std::vector<SDL_Surface *>{sheet, image}));
}

}  // namespace
