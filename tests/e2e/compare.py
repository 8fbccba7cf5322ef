"""Compares pictures as a 16-bit (RGB565) display shows them.

usage: compare.py same EXPECTED ACTUAL [X Y W H]
       compare.py over SPRITE ACTUAL X Y
"same" exits 0 when every pixel of the region (the expected picture's size by default) agrees
after both are reduced to 5-6-5 bits, else 1 with a count of differing pixels and the first few.
"over" checks that SPRITE, black being transparent, shows at (X, Y) of ACTUAL: every pixel that is
not black in 16 bits agrees, allowing for 1% that a JPEG decoder may round to a neighbouring
16-bit value.
"""
import sys

from PIL import Image


def reduced(path):
    image = Image.open(path).convert("RGB")
    return image, image.load()


def reduce(rgb):
    return (rgb[0] >> 3, rgb[1] >> 2, rgb[2] >> 3)


def over(argv):
    sprite, want = reduced(argv[2])
    actual, got = reduced(argv[3])
    x0, y0 = int(argv[4]), int(argv[5])
    opaque = differing = 0
    for y in range(sprite.size[1]):
        for x in range(sprite.size[0]):
            a = reduce(want[x, y])
            if a == (0, 0, 0):
                continue
            opaque += 1
            differing += a != reduce(got[x0 + x, y0 + y])
    if opaque == 0 or differing > opaque // 100:
        print(f"{differing} of {opaque} opaque pixels differ")
        return 1
    return 0


def main(argv):
    if len(argv) == 6 and argv[1] == "over":
        return over(argv)
    if len(argv) < 4 or argv[1] != "same":
        print(__doc__)
        return 2
    expected, want = reduced(argv[2])
    actual, got = reduced(argv[3])
    if len(argv) == 8:
        x0, y0, w, h = (int(v) for v in argv[4:8])
    else:
        x0, y0, (w, h) = 0, 0, expected.size
    if actual.size[0] < x0 + w or actual.size[1] < y0 + h:
        print(f"actual picture {actual.size} is smaller than the region {x0},{y0} {w}x{h}")
        return 1
    differing = []
    for y in range(y0, y0 + h):
        for x in range(x0, x0 + w):
            a, b = want[x, y], got[x, y]
            if (a[0] >> 3, a[1] >> 2, a[2] >> 3) != (b[0] >> 3, b[1] >> 2, b[2] >> 3):
                differing.append((x, y, a, b))
    if differing:
        print(f"{len(differing)} of {w * h} pixels differ; first: {differing[:5]}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
