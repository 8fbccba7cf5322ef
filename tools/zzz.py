"""zzz.bmp: the "z" that floats up from a sleeping sheep.

White is the key, so the letter is drawn hard-edged in a sky blue with a
dark-blue rim and never blended into the white around it.  The frames swell
and tilt a little, a slow breath that loops.
"""

import math

import numpy as np
from PIL import Image, ImageDraw, ImageFont

from pixels import FONT_BOLD, ZZZ_KEY

FRAMES = 15
SIZE = 16
FILL = (150, 200, 255)
RIM = (40, 60, 150)


def _frame(i):
    ph = 2 * math.pi * i / FRAMES
    scale = 1.0 + 0.14 * math.sin(ph)
    tilt = 12.0 * math.sin(ph + 0.8)

    # draw big, rotate and shrink with nearest-neighbour sampling so the
    # letter keeps hard edges at every size and angle
    big = 8
    n = SIZE * big
    cover = Image.new("L", (n, n), 0)
    font = ImageFont.truetype(FONT_BOLD, int(round(17 * big * scale)))
    x0, y0, x1, y1 = font.getbbox("z", anchor="ls")
    origin = (n / 2 - (x0 + x1) / 2, n / 2 - (y0 + y1) / 2)
    ImageDraw.Draw(cover).text(origin, "z", font=font, fill=255, anchor="ls")
    cover = cover.rotate(tilt, resample=Image.BICUBIC, center=(n / 2, n / 2))
    small = np.asarray(cover.resize((SIZE, SIZE), Image.BOX)) >= 128

    # keep a one-pixel key border and room for the rim
    small[:2, :] = small[-2:, :] = False
    small[:, :2] = small[:, -2:] = False

    rim = small.copy()
    rim[1:, :] |= small[:-1, :]
    rim[:-1, :] |= small[1:, :]
    rim[:, 1:] |= small[:, :-1]
    rim[:, :-1] |= small[:, 1:]

    img = np.empty((SIZE, SIZE, 3), np.uint8)
    img[:] = ZZZ_KEY
    img[rim] = RIM
    img[small] = FILL
    return img


def make_zzz():
    return np.concatenate([_frame(i) for i in range(FRAMES)], axis=1)
