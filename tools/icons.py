#!/usr/bin/python3
"""The desktop icons: a galloping sheep from running.bmp on a patch of meadow.

    /usr/bin/python3 tools/icons.py [OUT_DIR]

Writes OUT_DIR/NNxNN.png (default: packaging/icons/) for the hicolor sizes 16
to 256.  Every icon is cut from the first running frame and enlarged by a
whole factor with nearest-neighbour, so the pixels stay as sharp as in the
game; no pixel is drawn by hand.  Where the whole sheep would need shrinking
(16, 32 and 48 px) the icon shows a smaller cut of it at 1:1 instead: the head
at 16, head and shoulders at 32, all but the tail at 48.  Runs are
byte-for-byte identical.
"""

import os
import sys

import numpy as np
from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import sheep  # noqa: E402
from pixels import SHEEP_KEY  # noqa: E402

SIZES = (16, 32, 48, 64, 128, 256)

FRAME = 0  # running frame: legs stretched out, mid-gallop

# size -> (left, top, width, height) cut from the frame, enlarged size // max(width, height)
# times; the whole sheep lies in x 3..59, y 7..41 of this frame, its head in x 44..59, y 7..22.
CUTS = {
    16: (45, 8, 14, 14),
    32: (30, 7, 30, 30),
    48: (14, 3, 46, 46),
    64: (2, 0, 60, 48),
    128: (2, 0, 60, 48),
    256: (2, 0, 60, 48),
}

MEADOW = (78, 138, 50)        # a mid tone of grass.jpg's blades
MEADOW_EDGE = (44, 92, 32)    # the darkest blades, as a one-pixel rim
TRANSPARENT = (0, 0, 0, 0)


def _frame():
    sheet = sheep.all_sheets()["running.bmp"]
    return sheet[:, FRAME * sheep.FRAME_W:(FRAME + 1) * sheep.FRAME_W]


def _patch(size):
    """A meadow square with a one-pixel rim (its corner pixels cut), unscaled: size x size RGBA."""
    out = np.zeros((size, size, 4), np.uint8)
    out[:, :, :3] = MEADOW_EDGE
    out[1:-1, 1:-1, :3] = MEADOW
    out[:, :, 3] = 255
    for y, x in ((0, 0), (0, size - 1), (size - 1, 0), (size - 1, size - 1)):
        out[y, x] = TRANSPARENT
    return out


def make_icon(size):
    left, top, w, h = CUTS[size]
    cut = _frame()[top:top + h, left:left + w]
    factor = size // max(w, h)
    big = np.kron(cut, np.ones((factor, factor, 1), np.uint8))
    opaque = np.kron(~np.all(cut == SHEEP_KEY, axis=-1), np.ones((factor, factor), bool))

    # The meadow is drawn at the same factor as the sheep, so its rim is as thick as an outline.
    icon = np.kron(_patch(-(-size // factor)), np.ones((factor, factor, 1), np.uint8))[:size, :size]
    # Centred on the patch, inside its rim.
    bh, bw = big.shape[:2]
    x0, y0 = (size - bw) // 2, (size - bh) // 2
    region = icon[y0:y0 + bh, x0:x0 + bw]
    region[opaque, :3] = big[opaque]
    region[opaque, 3] = 255
    return icon


def generate(out):
    os.makedirs(out, exist_ok=True)
    for size in SIZES:
        Image.fromarray(make_icon(size), "RGBA").save(
            os.path.join(out, "%dx%d.png" % (size, size)), format="PNG", optimize=False)


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    out = argv[1] if len(argv) > 1 else os.path.join(here, "..", "packaging", "icons")
    generate(out)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
