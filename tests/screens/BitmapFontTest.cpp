#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "BitmapFont.h"
#include "ScreenTest.h"

namespace {

// The text of a failing case with its bytes outside printable ASCII as \xNN.
std::string printable(const char *text) {
    std::string shown;
    for (const char *c = text; *c != '\0'; ++c) {
        unsigned char code = static_cast<unsigned char>(*c);
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\x%02x", code);
        shown += code >= 32 && code < 127 ? std::string(1, *c) : std::string(escaped);
    }
    return shown;
}

// Fixture files: a glyph sheet whose cells each have a colour of their own, so that the colour
// under a pen position tells which cell was drawn there, and width files of any length.
class BitmapFontTest : public ScreenTest {
  protected:
    void SetUp() override {
        ScreenTest::SetUp();
        fillScreen(background());
    }

    void TearDown() override {
        for (const std::string &file : files) std::remove(file.c_str());
        ScreenTest::TearDown();
    }

    // Per process, since CTest may run several cases at once in the same temporary folder.
    std::string tempFile(const std::string &name) {
        std::string file =
            ::testing::TempDir() + "meadow-font-" + std::to_string(getpid()) + "-" + name;
        files.push_back(file);
        return file;
    }

    // Colour of the cell of `code`, distinct for every code on a 16-bit screen and never black.
    static SDL_Color cellColour(unsigned code) {
        return {static_cast<Uint8>(((code & 15) << 4) | 8), static_cast<Uint8>((code & 0xF0) | 8),
                200, 0};
    }

    Uint32 glyph(unsigned code) {
        SDL_Color c = cellColour(code);
        return mapped(c.r, c.g, c.b);
    }
    Uint32 background() { return mapped(255, 0, 0); }

    // Each cell is filled with its colour except two pixels of its bottom row: (15, 15) is black
    // and (14, 15) is a grey dark enough to become black on the 16-bit screen.
    std::string writeSheet(int width = 256, int height = 256) {
        SDL_Surface *sheet =
            SDL_CreateRGBSurface(SDL_SWSURFACE, width, height, 24, 0xFF, 0xFF00, 0xFF0000, 0);
        for (unsigned code = 0; code < 256; ++code) {
            Sint16 x = static_cast<Sint16>((code & 15) * 16);
            Sint16 y = static_cast<Sint16>(code & 0xF0);
            SDL_Color c = cellColour(code);
            SDL_Rect cell = {x, y, 16, 16};
            SDL_FillRect(sheet, &cell, SDL_MapRGB(sheet->format, c.r, c.g, c.b));
            SDL_Rect black = {static_cast<Sint16>(x + 15), static_cast<Sint16>(y + 15), 1, 1};
            SDL_FillRect(sheet, &black, SDL_MapRGB(sheet->format, 0, 0, 0));
            SDL_Rect dark = {static_cast<Sint16>(x + 14), static_cast<Sint16>(y + 15), 1, 1};
            SDL_FillRect(sheet, &dark, SDL_MapRGB(sheet->format, 5, 3, 7));
        }
        std::string file =
            tempFile("sheet-" + std::to_string(width) + "x" + std::to_string(height) + ".bmp");
        EXPECT_EQ(SDL_SaveBMP(sheet, file.c_str()), 0) << SDL_GetError();
        SDL_FreeSurface(sheet);
        return file;
    }

    std::string writeWidths(const std::vector<Uint8> &bytes) {
        std::string file = tempFile("widths-" + std::to_string(files.size()) + ".dat");
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char *>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        return file;
    }

    // 256 widths of `fill` with some codes set apart.
    static std::vector<Uint8> widthsWith(Uint8 fill,
                                         std::initializer_list<std::pair<Uint8, Uint8>> set) {
        std::vector<Uint8> widths(256, fill);
        for (auto [code, width] : set) widths[code] = width;
        return widths;
    }

    // The whole cell of `code` at (x, y) with its black and dark pixels keyed out.
    void expectCell(int x, int y, unsigned code) {
        for (auto [dx, dy] : {std::pair{0, 0}, {15, 0}, {0, 15}, {13, 15}, {15, 14}, {7, 8}}) {
            EXPECT_EQ(pixel(x + dx, y + dy), glyph(code))
                << "code " << code << " at " << x << "," << y << " cell pixel " << dx << "," << dy;
        }
        EXPECT_EQ(pixel(x + 15, y + 15), background()) << "black of code " << code;
        EXPECT_EQ(pixel(x + 14, y + 15), background()) << "dark grey of code " << code;
    }

    std::vector<std::string> files;
};

TEST_F(BitmapFontTest, EmptyStringDrawsNothingAndKeepsThePen) {
    BitmapFont font(writeSheet().c_str(), "no-such-file.dat");
    EXPECT_EQ(font.drawText(90, 50, ""), 90);
    int changed = 0;
    for (int y = 0; y < 240; ++y) {
        for (int x = 0; x < 320; ++x) changed += pixel(x, y) != background();
    }
    EXPECT_EQ(changed, 0);
}

TEST_F(BitmapFontTest, EveryCodeDrawsItsWholeCellKeyedAndAdvancesByItsWidth) {
    std::vector<Uint8> widths(256);
    for (int code = 0; code < 256; ++code) widths[code] = static_cast<Uint8>(code % 40);
    BitmapFont font(writeSheet().c_str(), writeWidths(widths).c_str());
    // Codes from 128 up test that a byte is never taken as a negative char.
    for (unsigned code = 1; code < 256; ++code) {
        fillScreen(background());
        const char text[] = {static_cast<char>(code), '\0'};
        EXPECT_EQ(font.drawText(100, 60, text), 100 + widths[code]) << "code " << code;
        expectCell(100, 60, code);
        EXPECT_EQ(pixel(116, 60), background()) << "right of code " << code;
        EXPECT_EQ(pixel(100, 76), background()) << "below code " << code;
    }
}

TEST_F(BitmapFontTest, MissingOrShortWidthFileGivesSixteenPixelsForEveryCode) {
    struct Case {
        const char *what;
        std::vector<Uint8> bytes;  // the file's content, unless it is missing
        bool missing;
        int end;  // pen after "AB" from x 90
    };
    const Case cases[] = {
        {"missing file", {}, true, 122},
        {"empty file", {}, false, 122},
        {"one byte", {9}, false, 122},
        {"255 bytes", std::vector<Uint8>(255, 9), false, 122},
        {"256 bytes", std::vector<Uint8>(256, 9), false, 108},
    };
    std::string sheet = writeSheet();
    for (const Case &c : cases) {
        std::string widthFile = c.missing ? tempFile("never-written.dat") : writeWidths(c.bytes);
        BitmapFont font(sheet.c_str(), widthFile.c_str());
        fillScreen(background());
        EXPECT_EQ(font.drawText(90, 50, "AB"), c.end) << c.what;
        int second = c.end - (c.end - 90) / 2;
        EXPECT_EQ(pixel(90, 50), glyph('A')) << c.what;
        EXPECT_EQ(pixel(second, 50), glyph('B')) << c.what;
        EXPECT_EQ(pixel(second + 16, 50), background()) << c.what;
        if (c.end == 122) {
            for (int code = 0; code < 256; ++code) {
                EXPECT_EQ(font.widths[code], 16) << c.what << ", code " << code;
            }
        }
    }
}

TEST_F(BitmapFontTest, LongWidthFileUsesItsFirst256Bytes) {
    std::vector<Uint8> bytes(300, 99);
    for (int code = 0; code < 256; ++code) bytes[code] = static_cast<Uint8>(code % 23 + 1);
    BitmapFont font(writeSheet().c_str(), writeWidths(bytes).c_str());
    for (int code = 0; code < 256; ++code) {
        EXPECT_EQ(font.widths[code], bytes[code]) << "code " << code;
    }
    // 'a' is 97 and '~' is 126: widths 6 and 12.
    EXPECT_EQ(font.drawText(10, 10, "a~a"), 10 + 6 + 12 + 6);
}

TEST_F(BitmapFontTest, PenMovesByEachGlyphsOwnWidth) {
    struct Probe {
        int x;
        int code;  // 0: the background shows
    };
    struct Case {
        const char *text;
        int x;
        int end;
        std::vector<Probe> probes;  // on the top row of the text
    };
    // A advances 0, B 20, C 5, \x80 17, \xff 18, the rest 16.
    const Case cases[] = {
        // Zero width: B is drawn right over A.
        {"AB", 10, 30, {{10, 'B'}, {25, 'B'}, {26, 0}}},
        // A width over 16 leaves a gap; a small one makes the next glyph overlap.
        {"BCD", 10, 51, {{10, 'B'}, {25, 'B'}, {26, 0}, {29, 0}, {30, 'C'}, {34, 'C'}, {35, 'D'}}},
        {"\x80\xff\xa5",
         20,
         71,
         {{20, 0x80}, {35, 0x80}, {36, 0}, {37, 0xff}, {52, 0xff}, {53, 0}, {55, 0xa5}}},
        // Code 0 ends the text.
        {"D\0D", 10, 26, {{10, 'D'}, {26, 0}}},
        // Past the right edge the text is clipped and does not wrap.
        {"DDD", 290, 338, {{290, 'D'}, {306, 'D'}, {319, 'D'}}},
        // A pen beyond a 16-bit coordinate draws nothing, where the blit would wrap it round
        // onto the screen at 10 and 26.
        {"DD", 65546, 65578, {{10, 0}, {26, 0}}},
        {"DD", -65526, -65494, {{10, 0}, {26, 0}}},
    };
    BitmapFont font(
        writeSheet().c_str(),
        writeWidths(widthsWith(16, {{'A', 0}, {'B', 20}, {'C', 5}, {0x80, 17}, {0xff, 18}}))
            .c_str());
    for (const Case &c : cases) {
        fillScreen(background());
        EXPECT_EQ(font.drawText(c.x, 40, c.text), c.end) << printable(c.text) << " from " << c.x;
        for (const Probe &p : c.probes) {
            EXPECT_EQ(pixel(p.x, 40), p.code ? glyph(p.code) : background())
                << printable(c.text) << " from " << c.x << " at x " << p.x;
        }
    }
    // Nothing of the clipped "DDD" reached the start of the rows it would have wrapped to.
    fillScreen(background());
    font.drawText(290, 40, "DDD");
    for (int y = 40; y < 56; ++y) EXPECT_EQ(pixel(0, y), background()) << "row " << y;
}

TEST_F(BitmapFontTest, SmallSheetDrawsOnlyTheCellsItHoldsButStillAdvances) {
    // 56x32 holds rows 0 and 1 fully up to column 2, and the left half of column 3.
    BitmapFont font(writeSheet(56, 32).c_str(), "no-such-file.dat");
    // \x12: column 2 row 1, whole; \x13: column 3 row 1, half; \x23: row 2, outside; \x14:
    // column 4, outside.
    EXPECT_EQ(font.drawText(100, 100, "\x12\x13\x23\x14\x12"), 180);
    expectCell(100, 100, 0x12);
    EXPECT_EQ(pixel(116, 100), glyph(0x13));
    EXPECT_EQ(pixel(123, 110), glyph(0x13));
    EXPECT_EQ(pixel(124, 100), background());
    for (int x = 132; x < 164; ++x) EXPECT_EQ(pixel(x, 105), background()) << "x " << x;
    expectCell(164, 100, 0x12);
}

}  // namespace
