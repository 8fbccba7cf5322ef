// The font's width file and drawText with arbitrary bytes. An input is
//   x, y      two little-endian 16-bit pen positions
//   n         0: no width file; otherwise the width file is the next n + 1 bytes (or what is left)
//   widths    those bytes: 256 of them give every code its width, fewer leave the 16-pixel pitch
//   text      the rest, drawn as one string up to its first NUL
// on the game's own glyph sheet.
#include <SDL.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "BitmapFont.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    startHeadlessScreen();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size < 5) return 0;
    const Sint16 x = static_cast<Sint16>(data[0] | data[1] << 8);
    const Sint16 y = static_cast<Sint16>(data[2] | data[3] << 8);
    const std::size_t claimed = data[4] == 0 ? 0 : data[4] + 1u;
    data += 5;
    size -= 5;
    const std::size_t widthBytes = claimed < size ? claimed : size;
    const std::string widths = scratchFolder() + "/vera.dat";
    std::remove(widths.c_str());
    if (claimed > 0) writeFile(widths, data, widthBytes);
    const std::string text(reinterpret_cast<const char *>(data + widthBytes), size - widthBytes);

    BitmapFont font(MEADOW_DATA_DIR "/vera.bmp", widths.c_str());
    const int end = font.drawText(x, y, text.c_str());
    // The pen moves right by whole advances only, whatever the text.
    if (end < x) std::abort();
    // What the score screen does: pieces of text one after another.
    font.drawText(static_cast<Sint16>(end), y, text.c_str());
    return 0;
}
