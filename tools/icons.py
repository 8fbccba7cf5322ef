#!/usr/bin/python3
"""The icons: a galloping sheep from running.bmp on a patch of meadow.

    /usr/bin/python3 tools/icons.py [OUT_DIR WEB_OUT_DIR]

Writes OUT_DIR/NNxNN.png (default: packaging/icons/) for the hicolor sizes 16
to 256 the Debian package installs, and WEB_OUT_DIR/NNxNN.png (default:
site/icons/) at 192 and 512 px for the web app manifest, which
installing the page asks for; the page's favicons are the hicolor ones.  The
web icons are not maskable: the sheep fills the square well past the central
circle (80 % of the width) that a launcher's mask keeps, and the corners are
transparent.  Every icon shows the whole sheep of the first running frame,
resampled nearest-neighbour, so every pixel is one of the game's own; no pixel
is drawn by hand.  From 64 px up the frame is enlarged by a whole factor, so
the pixels stay as sharp as in the game.  At 16, 32 and 48 px, where the
57-pixel sheep does not fit, it is sampled down to fit inside the meadow's
rim: a smaller whole sheep reads as a sheep at those sizes, where a cut of it
(the head, or a sheep without its rear) read as a dark blob or as a sheep cut
off.  Runs are byte-for-byte identical.
"""

import os
import sys

import numpy as np
from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import sheep  # noqa: E402
from pixels import SHEEP_KEY  # noqa: E402

SIZES = (16, 32, 48, 64, 128, 256)
WEB_SIZES = (192, 512)

FRAME = 0  # running frame: legs stretched out, mid-gallop

# The whole sheep's box in this frame: x 3..59, y 7..41.
SHEEP_BOX = (3, 7, 57, 35)
FRAME_BOX = (2, 0, 60, 48)  # the sheep with the frame's margins, centred

# size -> ((left, top, width, height) cut from the frame, the width it is drawn at); the height
# keeps the cut's proportions. Enlargements are by a whole factor; the reductions leave the rim and
# a pixel of grass each side free (at 16 only the rim).
CUTS = {
    16: (SHEEP_BOX, 14),
    32: (SHEEP_BOX, 28),
    48: (SHEEP_BOX, 44),
    64: (FRAME_BOX, 60),
    128: (FRAME_BOX, 120),
    256: (FRAME_BOX, 240),
    192: (FRAME_BOX, 180),
    512: (FRAME_BOX, 480),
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


def _resample(pixels, width, height):
    """Nearest-neighbour to width x height, each output pixel taking the source pixel under its
    centre: a whole-factor enlargement repeats every pixel, a reduction drops whole rows and
    columns evenly."""
    rows = ((np.arange(height) + 0.5) * pixels.shape[0] / height).astype(int)
    columns = ((np.arange(width) + 0.5) * pixels.shape[1] / width).astype(int)
    return pixels[rows][:, columns]


def make_icon(size):
    (left, top, w, h), drawn_w = CUTS[size]
    drawn_h = round(h * drawn_w / w)
    cut = _frame()[top:top + h, left:left + w]
    big = _resample(cut, drawn_w, drawn_h)
    opaque = ~np.all(big == SHEEP_KEY, axis=-1)
    factor = max(1, drawn_w // w)

    # The meadow is drawn at the same factor as the sheep, so its rim is as thick as an outline.
    icon = np.kron(_patch(-(-size // factor)), np.ones((factor, factor, 1), np.uint8))[:size, :size]
    # Centred on the patch, inside its rim.
    bh, bw = big.shape[:2]
    x0, y0 = (size - bw) // 2, (size - bh) // 2
    region = icon[y0:y0 + bh, x0:x0 + bw]
    region[opaque, :3] = big[opaque]
    region[opaque, 3] = 255
    return icon


def generate(out, sizes=SIZES):
    os.makedirs(out, exist_ok=True)
    for size in sizes:
        Image.fromarray(make_icon(size), "RGBA").save(
            os.path.join(out, "%dx%d.png" % (size, size)), format="PNG", optimize=False)


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    if len(argv) not in (1, 3):
        sys.exit("usage: icons.py [OUT_DIR WEB_OUT_DIR]")
    # Both folders or neither: a run into a scratch folder never writes into the tree.
    out, web_out = argv[1:] if len(argv) == 3 else (
        os.path.join(here, "..", "packaging", "icons"),
        os.path.join(here, "..", "site", "icons"))
    generate(out)
    generate(web_out, WEB_SIZES)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
