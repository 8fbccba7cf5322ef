#ifndef MEADOW_SCREENS_BITMAPFONT_H
#define MEADOW_SCREENS_BITMAPFONT_H

#include <SDL.h>

// A proportional bitmap font: 256 glyphs in 16x16 cells of one picture, each followed by an
// advance of its own width. Text always goes to the display surface.
class BitmapFont {
  public:
    // imageFile: a BMP of 16x16 cells, code n at ((n & 15) * 16, n & 0xF0), black transparent.
    // widthFile: 256 raw bytes, one advance per code; missing or short means 16 for every code.
    BitmapFont(const char *imageFile, const char *widthFile);
    ~BitmapFont();

    BitmapFont(const BitmapFont &) = delete;
    BitmapFont &operator=(const BitmapFont &) = delete;

    // Draws the NUL-terminated bytes of text with the first cell's top-left corner at (x, y) and
    // returns the x at which the next character would go, which may be passed straight back as x
    // to go on with the line. Glyphs whose x lies beyond a 16-bit coordinate are not drawn.
    int drawText(int x, Sint16 y, const char *text);

    Uint8 widths[256];        // advance in pixels after the glyph of each code
    SDL_Surface *glyphSheet;  // owned; in the display format, black keyed out
};

#endif
