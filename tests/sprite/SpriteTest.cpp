/*
 * Makes the sprite tests' pictures and sets single pixels in them. A strip is a picture whose
 * paint function picks a colour by column; the picture is painted in a 24-bit surface, saved as a
 * BMP, and handed back as a path only. Pixels written straight into a surface take the other way,
 * for 16-bit and 32-bit formats. Failures are recorded without stopping the test.
 */
#include "SpriteTest.h"

#include <unistd.h>

Colour SpriteTest::frameColour(unsigned k) {
    static const Colour colours[] = {
        {255, 0, 0},  {0, 255, 0},     {0, 0, 255},   {255, 255, 0}, {255, 0, 255}, {0, 255, 255},
        {128, 0, 0},  {0, 128, 0},     {0, 0, 128},   {128, 128, 0}, {128, 0, 128}, {0, 128, 128},
        {64, 64, 64}, {192, 192, 192}, {255, 128, 0}, {128, 255, 0},
    };
    // The 16 colours repeat: frame 16 is red again, like frame 0.
    return colours[k % (sizeof colours / sizeof colours[0])];
}

std::string SpriteTest::writePicture(const std::string &name, int width, int height,
                                     const std::function<Colour(int x, int y)> &paint) {
    // On a little-endian machine these masks put red in a pixel's first byte, then green and blue,
    // the order in which the loop writes them.
    SDL_Surface *picture =
        SDL_CreateRGBSurface(SDL_SWSURFACE, width, height, 24, 0x0000FF, 0x00FF00, 0xFF0000, 0);
    EXPECT_NE(picture, nullptr) << SDL_GetError();
    SDL_LockSurface(picture);
    for (int y = 0; y < height; ++y) {
        // Rows are found by pitch because SDL pads them to 4 bytes: 5 pixels take 15 bytes, but
        // the next row starts at 16.
        Uint8 *pixel = static_cast<Uint8 *>(picture->pixels) + y * picture->pitch;
        for (int x = 0; x < width; ++x, pixel += 3) {
            const Colour colour = paint(x, y);
            pixel[0] = colour.r;
            pixel[1] = colour.g;
            pixel[2] = colour.b;
        }
    }
    SDL_UnlockSurface(picture);
    // Tests run in parallel processes: each writes files of its own.
    std::string path = ::testing::TempDir() + "meadow-" + std::to_string(getpid()) + "-" + name;
    EXPECT_EQ(SDL_SaveBMP(picture, path.c_str()), 0) << SDL_GetError();
    SDL_FreeSurface(picture);
    return path;
}

std::string SpriteTest::writeStrip(const std::string &name, int frameWidth, int frameHeight,
                                   unsigned count, int leftover) {
    return writePicture(name, frameWidth * static_cast<int>(count) + leftover, frameHeight,
                        [=](int x, int) {
                            // With 3 frames of width 10 and 4 columns left over, x = 29 falls in
                            // frame 2, while 30 to 33 give 3, which is not below the count, and
                            // turn grey.
                            const unsigned frame = static_cast<unsigned>(x / frameWidth);
                            return frame < count ? frameColour(frame) : Colour{100, 100, 100};
                        });
}

void SpriteTest::putPixel(SDL_Surface *surface, int x, int y, Uint32 value) {
    SDL_LockSurface(surface);
    // The pitch is in bytes, so the row is found before the cast to the pixel type. The
    // coordinates are not checked: they must lie within the surface.
    Uint8 *row = static_cast<Uint8 *>(surface->pixels) + y * surface->pitch;
    switch (surface->format->BytesPerPixel) {
        case 2:
            reinterpret_cast<Uint16 *>(row)[x] = static_cast<Uint16>(value);
            break;
        case 4:
            reinterpret_cast<Uint32 *>(row)[x] = value;
            break;
        default:
            ADD_FAILURE() << "unexpected pixel size " << int(surface->format->BytesPerPixel);
    }
    SDL_UnlockSurface(surface);
}
