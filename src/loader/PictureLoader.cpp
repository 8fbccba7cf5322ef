#include "PictureLoader.h"

#include <SDL_image.h>

#include <cstdio>
#include <cstdlib>

namespace {

// No picture of the game comes near this; decoders trust the size in a header and allocate it
// before they read a pixel, so a damaged header could ask for gigabytes or crash SDL itself.
constexpr long long largestSide = 4096;

bool plausibleSize(long long width, long long height) {
    if (height < 0) height = -height;  // a BMP stored top down
    return width >= 1 && width <= largestSide && height >= 1 && height <= largestSide;
}

Uint32 littleEndian(const Uint8 *bytes, int count) {
    Uint32 value = 0;
    for (int i = count - 1; i >= 0; --i) value = value << 8 | bytes[i];
    return value;
}

// What a BMP header says about the size and the pixels; false when the header is cut short.
bool bmpHeader(SDL_RWops *stream, long long &width, long long &height, int &bits) {
    Uint8 header[54];
    if (SDL_RWseek(stream, 0, RW_SEEK_SET) < 0 || SDL_RWread(stream, header, 1, 18) != 18) {
        return false;
    }
    const Uint32 infoSize = littleEndian(header + 14, 4);
    if (infoSize == 12) {  // the old OS/2 header: 16-bit unsigned sides
        if (SDL_RWread(stream, header + 18, 1, 8) != 8) return false;
        width = littleEndian(header + 18, 2);
        height = littleEndian(header + 20, 2);
        bits = static_cast<int>(littleEndian(header + 24, 2));
        return true;
    }
    if (infoSize < 40 || SDL_RWread(stream, header + 18, 1, 36) != 36) return false;
    width = static_cast<Sint32>(littleEndian(header + 18, 4));
    height = static_cast<Sint32>(littleEndian(header + 22, 4));
    bits = static_cast<int>(littleEndian(header + 28, 2));
    return true;
}

// The size in a JPEG's frame header, found by walking the segments before it.
bool jpegSize(SDL_RWops *stream, long long &width, long long &height) {
    if (SDL_RWseek(stream, 2, RW_SEEK_SET) < 0) return false;
    for (;;) {
        Uint8 marker[2];
        if (SDL_RWread(stream, marker, 1, 2) != 2 || marker[0] != 0xFF) return false;
        while (marker[1] == 0xFF) {  // fill bytes before a marker
            if (SDL_RWread(stream, marker + 1, 1, 1) != 1) return false;
        }
        const Uint8 kind = marker[1];
        if (kind == 0x01 || (kind >= 0xD0 && kind <= 0xD7)) continue;  // no length follows
        if (kind == 0xD9 || kind == 0xDA) return false;  // image end or data before any frame
        Uint8 length[2];
        if (SDL_RWread(stream, length, 1, 2) != 2) return false;
        const int bytes = length[0] << 8 | length[1];
        const bool frame =
            kind >= 0xC0 && kind <= 0xCF && kind != 0xC4 && kind != 0xC8 && kind != 0xCC;
        if (frame) {
            Uint8 sizes[5];  // precision, then height and width, big-endian
            if (bytes < 7 || SDL_RWread(stream, sizes, 1, 5) != 5) return false;
            height = sizes[1] << 8 | sizes[2];
            width = sizes[3] << 8 | sizes[4];
            return true;
        }
        if (bytes < 2 || SDL_RWseek(stream, bytes - 2, RW_SEEK_CUR) < 0) return false;
    }
}

// Checks what the decoder would otherwise take on trust; reason is set when the file is refused.
bool acceptable(SDL_RWops *stream, PictureFormat format, char *reason, size_t size) {
    Uint8 magic[3];
    const int got = SDL_RWread(stream, magic, 1, 3);
    if (got <= 0) {
        std::snprintf(reason, size, "empty file");
        return false;
    }
    const bool bmp = got >= 2 && magic[0] == 'B' && magic[1] == 'M';
    const bool jpeg = got == 3 && magic[0] == 0xFF && magic[1] == 0xD8 && magic[2] == 0xFF;
    // SDL_image knows a dozen formats; the game ships BMP and JPEG, and no other decoder needs
    // to see a damaged file.
    if (format == PictureFormat::AnyImage && !bmp && !jpeg) {
        std::snprintf(reason, size, "not a BMP or JPEG picture");
        return false;
    }
    long long width = 0, height = 0;
    bool sized = false;
    if (bmp) {
        // SDL_image's BMP decoder makes up a size from a header cut short, and takes any pixel
        // depth on trust.
        int bits = 0;
        if (!bmpHeader(stream, width, height, bits)) {
            std::snprintf(reason, size, "BMP header cut short");
            return false;
        }
        if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) {
            std::snprintf(reason, size, "%d bits per pixel in the BMP header", bits);
            return false;
        }
        sized = true;
    }
    if (jpeg && format == PictureFormat::AnyImage) sized = jpegSize(stream, width, height);
    if (sized && !plausibleSize(width, height)) {
        std::snprintf(reason, size, "absurd size in the %s header: %lldx%lld pixels",
                      bmp ? "BMP" : "JPEG", width, height);
        return false;
    }
    if (SDL_RWseek(stream, 0, RW_SEEK_SET) != 0) {
        std::snprintf(reason, size, "%s", SDL_GetError());
        return false;
    }
    return true;
}

}  // namespace

SDL_Surface *loadPicture(const char *file, PictureFormat format) {
    SDL_RWops *stream = SDL_RWFromFile(file, "rb");
    if (stream == nullptr) failLoad(file, SDL_GetError());
    char reason[96];
    if (!acceptable(stream, format, reason, sizeof reason)) {
        SDL_RWclose(stream);
        failLoad(file, reason);
    }
    // Both decoders close the stream.
    SDL_Surface *loaded =
        format == PictureFormat::WindowsBitmap ? SDL_LoadBMP_RW(stream, 1) : IMG_Load_RW(stream, 1);
    if (loaded == nullptr) failLoad(file, SDL_GetError());
    SDL_Surface *converted = SDL_DisplayFormat(loaded);
    SDL_FreeSurface(loaded);
    if (converted == nullptr) failLoad(file, SDL_GetError());
    return converted;
}
