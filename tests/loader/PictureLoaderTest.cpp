#include <SDL.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "PictureLoader.h"
#include "ScreenTest.h"

// In place of the game's FailLoad.cpp, which would end the test's process: a refusal comes back
// to the test with its reason.
struct LoadRefused {
    std::string reason;
};

void failLoad(const char *, const char *reason) {
    throw LoadRefused{reason};
}

namespace {

constexpr int kWidth = 5;  // 15 bytes a row at 24 bits: rows padded to 16
constexpr int kHeight = 3;

// A different colour at every pixel, far enough apart to stay different in 16 bits, so that a
// picture read upside down or shifted by a row's padding cannot match.
SDL_Color colourAt(int x, int y) {
    return {static_cast<Uint8>(20 + 40 * x), static_cast<Uint8>(30 + 80 * y),
            static_cast<Uint8>(200 - 30 * (x + y)), 0};
}

void put(std::vector<Uint8> &bytes, Uint32 value, int count) {
    for (int i = 0; i < count; ++i) bytes.push_back(static_cast<Uint8>(value >> (8 * i)));
}

// A BMP with the 40-byte header, uncompressed, of the picture colourAt paints, kWidth wide; its
// header states `height` (negative: rows stored top down), its rows follow in the order that says.
// At 8 bits the palette holds every colour of the picture, one entry per pixel.
std::vector<Uint8> bmpFile(int bits, Sint32 height) {
    const int rows = height < 0 ? -height : height;
    const int rowBytes = (kWidth * bits / 8 + 3) / 4 * 4;
    const int paletteEntries = bits == 8 ? kWidth * kHeight : 0;
    const int pixelOffset = 14 + 40 + 4 * paletteEntries;
    std::vector<Uint8> bytes = {'B', 'M'};
    put(bytes, pixelOffset + rowBytes * rows, 4);
    put(bytes, 0, 4);
    put(bytes, pixelOffset, 4);
    put(bytes, 40, 4);
    put(bytes, kWidth, 4);
    put(bytes, static_cast<Uint32>(height), 4);
    put(bytes, 1, 2);  // planes
    put(bytes, bits, 2);
    put(bytes, 0, 4);  // no compression
    put(bytes, rowBytes * rows, 4);
    put(bytes, 2835, 4);  // 72 dpi
    put(bytes, 2835, 4);
    put(bytes, paletteEntries, 4);
    put(bytes, 0, 4);
    for (int i = 0; i < paletteEntries; ++i) {
        const SDL_Color c = colourAt(i % kWidth, i / kWidth);
        put(bytes, c.b | c.g << 8 | c.r << 16, 4);
    }
    for (int stored = 0; stored < rows; ++stored) {
        const int y = height < 0 ? stored : rows - 1 - stored;
        const size_t rowStart = bytes.size();
        for (int x = 0; x < kWidth; ++x) {
            const SDL_Color c = colourAt(x, y % kHeight);
            if (bits == 8) {
                bytes.push_back(static_cast<Uint8>((y % kHeight) * kWidth + x));
            } else {
                put(bytes, c.b | c.g << 8 | c.r << 16, bits / 8);
            }
        }
        bytes.resize(rowStart + rowBytes, 0);
    }
    return bytes;
}

struct LoadCase {
    const char *what;
    int bits;
    PictureFormat format;
};

void PrintTo(const LoadCase &c, std::ostream *out) {
    *out << c.what;
}

class PictureLoaderTest : public ScreenTest {
  protected:
    void SetUp() override {
        ScreenTest::SetUp();
        char pattern[] = "/tmp/meadow-loader-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
    }
    void TearDown() override {
        for (const std::string &file : written) std::remove(file.c_str());
        rmdir(folder.c_str());
        ScreenTest::TearDown();
    }

    std::string write(const char *name, const std::vector<Uint8> &bytes) {
        std::string path = folder + "/" + name;
        std::FILE *file = std::fopen(path.c_str(), "wb");
        EXPECT_NE(file, nullptr) << path;
        if (file == nullptr) return path;
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
        written.push_back(path);
        return path;
    }

    // The picture's pixels that differ from colourAt's, as "(x,y)"; "refused: <reason>" when
    // the loader refuses the file.
    std::string differences(const std::string &path, PictureFormat format) {
        SDL_Surface *picture = nullptr;
        try {
            picture = loadPicture(path.c_str(), format);
        } catch (const LoadRefused &refused) {
            return "refused: " + refused.reason;
        }
        std::string wrong;
        if (picture->w != kWidth || picture->h != kHeight) {
            wrong = "size " + std::to_string(picture->w) + "x" + std::to_string(picture->h);
        } else {
            for (int y = 0; y < kHeight; ++y) {
                for (int x = 0; x < kWidth; ++x) {
                    const SDL_Color c = colourAt(x, y);
                    if (pixel(picture, x, y) != SDL_MapRGB(picture->format, c.r, c.g, c.b)) {
                        wrong += "(" + std::to_string(x) + "," + std::to_string(y) + ")";
                    }
                }
            }
        }
        SDL_FreeSurface(picture);
        return wrong;
    }

    std::string folder;
    std::vector<std::string> written;
};

class TopDownBmpTest : public PictureLoaderTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(TopDownBmpTest, LoadsAsTheSamePictureAsItsBottomUpTwin) {
    const LoadCase &c = GetParam();
    const std::string bottomUp = write("bottom-up.bmp", bmpFile(c.bits, kHeight));
    const std::string topDown = write("top-down.bmp", bmpFile(c.bits, -kHeight));
    EXPECT_EQ(differences(bottomUp, c.format), "") << "bottom up, pixels that differ";
    EXPECT_EQ(differences(topDown, c.format), "") << "top down, pixels that differ";
}

INSTANTIATE_TEST_SUITE_P(
    Depths, TopDownBmpTest,
    ::testing::Values(LoadCase{"SDL_24_bits", 24, PictureFormat::WindowsBitmap},
                      LoadCase{"SDL_32_bits", 32, PictureFormat::WindowsBitmap},
                      LoadCase{"SDL_8_bits_with_palette", 8, PictureFormat::WindowsBitmap},
                      LoadCase{"SDL_image_24_bits", 24, PictureFormat::AnyImage},
                      LoadCase{"SDL_image_8_bits_with_palette", 8, PictureFormat::AnyImage}),
    [](const ::testing::TestParamInfo<LoadCase> &info) { return std::string(info.param.what); });

TEST_F(PictureLoaderTest, TopDownBmpOfAbsurdHeightIsRefusedLikeABottomUpOne) {
    // The sign does not get past the size check, however large the stored height; INT_MIN has no
    // positive twin in 32 bits.
    struct Case {
        Sint32 height;
        const char *reason;
    };
    const Case cases[] = {
        {5000, "absurd size in the BMP header: 5x5000 pixels"},
        {-5000, "absurd size in the BMP header: 5x-5000 pixels"},
        {INT_MIN, "absurd size in the BMP header: 5x-2147483648 pixels"},
    };
    for (const Case &c : cases) {
        // Only the header counts: a few rows follow whatever it claims.
        std::vector<Uint8> bytes = bmpFile(24, c.height < 0 ? -kHeight : kHeight);
        for (int i = 0; i < 4; ++i) bytes[22 + i] = static_cast<Uint8>(Uint32(c.height) >> (8 * i));
        const std::string path = write("absurd.bmp", bytes);
        for (PictureFormat format : {PictureFormat::WindowsBitmap, PictureFormat::AnyImage}) {
            EXPECT_EQ(differences(path, format), std::string("refused: ") + c.reason)
                << "height " << c.height;
        }
    }
}

}  // namespace
