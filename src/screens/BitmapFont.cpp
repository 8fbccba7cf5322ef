#include "BitmapFont.h"

#include <climits>

#include "PictureLoader.h"

namespace {

constexpr int cellSize = 16;
constexpr int fallbackWidth = 16;

}  // namespace

BitmapFont::BitmapFont(const char *imageFile, const char *widthFile)
    : glyphSheet(loadPicture(imageFile, PictureFormat::WindowsBitmap)) {
    SDL_SetColorKey(glyphSheet, SDL_SRCCOLORKEY | SDL_RLEACCEL,
                    SDL_MapRGB(SDL_GetVideoSurface()->format, 0, 0, 0));
    // Through SDL's files, as every other data file: no C++ streams, whose locales would weigh
    // more than the whole game in the browser's download.
    SDL_RWops *file = SDL_RWFromFile(widthFile, "rb");
    const bool whole = file != nullptr && SDL_RWread(file, widths, sizeof widths, 1) == 1;
    if (file != nullptr) SDL_RWclose(file);
    // A short file would leave a mix of real and missing widths; a fixed pitch is better.
    if (!whole) {
        for (Uint8 &width : widths) width = fallbackWidth;
    }
}

BitmapFont::~BitmapFont() {
    SDL_FreeSurface(glyphSheet);
}

int BitmapFont::drawText(int x, Sint16 y, const char *text) {
    SDL_Surface *display = SDL_GetVideoSurface();
    SDL_Rect source = {0, 0, cellSize, cellSize};
    // The pen lives apart from the blit rectangle, which SDL clips in place: a glyph cut by the
    // left or top edge must not move the glyphs after it.
    int pen = x;
    for (const char *c = text; *c != '\0'; ++c) {
        // Codes 128 to 255 are rows 8 to 15 of the sheet, whatever the signedness of char.
        unsigned char code = static_cast<unsigned char>(*c);
        // Beyond the reach of a 16-bit rectangle nothing is visible, and the cast would wrap.
        if (pen >= SHRT_MIN && pen <= SHRT_MAX) {
            source.x = static_cast<Sint16>((code & 15) * cellSize);
            source.y = static_cast<Sint16>(code & 0xF0);
            SDL_Rect destination = {static_cast<Sint16>(pen), y, cellSize, cellSize};
            SDL_BlitSurface(glyphSheet, &source, display, &destination);
        }
        pen += widths[code];
    }
    return pen;
}
