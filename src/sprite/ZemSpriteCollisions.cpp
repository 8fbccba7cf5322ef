// ZemSprite: the box and pixel collision tests.
#include <algorithm>

#include "ZemSprite.h"

namespace {

// A sprite's box on the playfield. 64-bit so that right and bottom of a far-off sprite cannot
// overflow.
struct Box {
    long long left, top, right, bottom;
};

Box boxOf(const ZemSprite &sprite) {
    const long long left = sprite.getX();
    const long long top = sprite.getY();
    return {left, top, left + sprite.width, top + sprite.height};
}

Box shrunk(const Box &box, int insetX, int insetY) {
    return {box.left + insetX, box.top + insetY, box.right - insetX, box.bottom - insetY};
}

// Boxes that share only an edge or a corner meet.
bool boxesMeet(const Box &a, const Box &b) {
    return !(a.bottom < b.top || a.top > b.bottom || a.right < b.left || a.left > b.right);
}

// What a pixel test scans: the playfield pixels that both boxes cover (right and bottom
// exclusive), and each sprite's box to find its frame coordinates.
struct Overlap {
    Box area;
    Box first;
    Box second;
    int columns() const { return static_cast<int>(area.right - area.left); }
    int rows() const { return static_cast<int>(area.bottom - area.top); }
};

// False, with nothing to scan, when either sprite is hidden or the boxes at most touch.
bool findOverlap(const ZemSprite &a, const ZemSprite &b, Overlap &overlap) {
    if (!a.isVisible() || !b.isVisible()) return false;
    overlap.first = boxOf(a);
    overlap.second = boxOf(b);
    if (!boxesMeet(overlap.first, overlap.second)) return false;
    overlap.area = {std::max(overlap.first.left, overlap.second.left),
                    std::max(overlap.first.top, overlap.second.top),
                    std::min(overlap.first.right, overlap.second.right),
                    std::min(overlap.first.bottom, overlap.second.bottom)};
    return overlap.columns() > 0 && overlap.rows() > 0;
}

// Start of the overlap in a frame's pixel memory.
template <typename Pixel>
const Uint8 *overlapStart(const SDL_Surface *frame, const Box &box, const Box &area) {
    return static_cast<const Uint8 *>(frame->pixels) + (area.top - box.top) * frame->pitch +
           (area.left - box.left) * static_cast<long long>(sizeof(Pixel));
}

// Row by row, top to bottom and left to right, up to the first pixel that is opaque in both
// locked frames.
template <typename Pixel>
bool scanLockedFrames(const ZemSprite &a, const ZemSprite &b, const Overlap &overlap) {
    const Uint8 *rowA = overlapStart<Pixel>(a.frameSurface, overlap.first, overlap.area);
    const Uint8 *rowB = overlapStart<Pixel>(b.frameSurface, overlap.second, overlap.area);
    for (int row = 0; row < overlap.rows(); ++row) {
        const Pixel *pixelA = reinterpret_cast<const Pixel *>(rowA);
        const Pixel *pixelB = reinterpret_cast<const Pixel *>(rowB);
        for (int column = 0; column < overlap.columns(); ++column) {
            if (static_cast<Uint32>(pixelA[column]) != a.colorKey &&
                static_cast<Uint32>(pixelB[column]) != b.colorKey) {
                return true;
            }
        }
        rowA += a.frameSurface->pitch;
        rowB += b.frameSurface->pitch;
    }
    return false;
}

// The direct pixel tests: each frame locked once around the scan.
template <typename Pixel>
bool directPixelsCollide(const ZemSprite &a, const ZemSprite &b) {
    SDL_Surface *frameA = a.frameSurface;
    SDL_Surface *frameB = b.frameSurface;
    // Frames of another pixel size would be read past their end.
    if (frameA->format->BytesPerPixel != sizeof(Pixel) ||
        frameB->format->BytesPerPixel != sizeof(Pixel)) {
        return false;
    }
    Overlap overlap;
    if (!findOverlap(a, b, overlap)) return false;
    SDL_LockSurface(frameA);
    SDL_LockSurface(frameB);
    const bool collides = scanLockedFrames<Pixel>(a, b, overlap);
    SDL_UnlockSurface(frameA);
    SDL_UnlockSurface(frameB);
    return collides;
}
}  // namespace

bool ZemSprite::collidesBox(const ZemSprite &other) const {
    if (!visible || !other.visible) return false;
    return boxesMeet(boxOf(*this), boxOf(other));
}

bool ZemSprite::collidesInsetBox(const ZemSprite &other) const {
    if (!visible || !other.visible) return false;
    return boxesMeet(shrunk(boxOf(*this), insetX, insetY),
                     shrunk(boxOf(other), other.insetX, other.insetY));
}

Uint32 ZemSprite::pixelAt(int x, int y) const {
    // Outside the frame, or in a frame of another pixel size, a pixel reads as transparent.
    if (x < 0 || x >= width || y < 0 || y >= height) return colorKey;
    if (frameSurface->format->BytesPerPixel != 4) return colorKey;
    SDL_LockSurface(frameSurface);
    const Uint8 *row = static_cast<const Uint8 *>(frameSurface->pixels) + y * frameSurface->pitch;
    const Uint32 value = reinterpret_cast<const Uint32 *>(row)[x];
    SDL_UnlockSurface(frameSurface);
    return value;
}

bool ZemSprite::collidesPixels(const ZemSprite &other) const {
    Overlap overlap;
    if (!findOverlap(*this, other, overlap)) return false;
    for (long long py = overlap.area.top; py < overlap.area.bottom; ++py) {
        for (long long px = overlap.area.left; px < overlap.area.right; ++px) {
            const Uint32 mine = pixelAt(static_cast<int>(px - overlap.first.left),
                                        static_cast<int>(py - overlap.first.top));
            const Uint32 theirs = other.pixelAt(static_cast<int>(px - overlap.second.left),
                                                static_cast<int>(py - overlap.second.top));
            if (mine != colorKey && theirs != other.colorKey) return true;
        }
    }
    return false;
}

bool ZemSprite::collidesPixels32(const ZemSprite &other) const {
    return directPixelsCollide<Uint32>(*this, other);
}

bool ZemSprite::collidesPixelsFast(const ZemSprite &other) const {
    return collidesPixels32(other);
}

bool ZemSprite::collidesPixels16(const ZemSprite &other) const {
    return directPixelsCollide<Uint16>(*this, other);
}
