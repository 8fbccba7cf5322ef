#ifndef MEADOW_TESTS_SPRITE_SPRITETEST_H
#define MEADOW_TESTS_SPRITE_SPRITETEST_H

#include <SDL.h>

#include <functional>
#include <string>
#include <vector>

#include "ScreenTest.h"
#include "ZemSprite.h"

struct Colour {
    Uint8 r, g, b;
};

// The screen fixture plus small pictures made on the spot, so that the sprite tests depend on no
// data file.
class SpriteTest : public ScreenTest {
  protected:
    // Distinct colours that the 5-6-5 screen keeps apart; none is white or black.
    static Colour frameColour(unsigned k);
    Uint32 mapped(Colour colour) { return ScreenTest::mapped(colour.r, colour.g, colour.b); }
    using ScreenTest::mapped;

    // Writes a BMP of the given size into the test's temporary folder and returns its path;
    // `paint` gives the colour of each pixel.
    static std::string writePicture(const std::string &name, int width, int height,
                                    const std::function<Colour(int x, int y)> &paint);
    // `count` frames side by side, frame k in frameColour(k), then `leftover` grey columns.
    static std::string writeStrip(const std::string &name, int frameWidth, int frameHeight,
                                  unsigned count, int leftover = 0);

    // Writes one pixel of a surface in its own format.
    static void putPixel(SDL_Surface *surface, int x, int y, Uint32 value);
};

// Records every hook call with the frame it sees and the clock.
class RecordingSprite final : public ZemSprite {
  public:
    using ZemSprite::ZemSprite;

    struct Call {
        char hook;  // 'm'ove, 'f'rame advance, 'a'ccelerate
        unsigned frame;
        SDL_Surface *surface;
        Uint32 time;
    };
    void onMove() override { record('m'); }
    void onFrameAdvance() override { record('f'); }
    void onAccelerate() override { record('a'); }

    std::vector<Call> calls;

  private:
    void record(char hook) { calls.push_back({hook, currentFrame, frameSurface, SDL_GetTicks()}); }
};

#endif
