"""The bitmap font: vera.bmp (16x16 cells) and vera.dat (advance widths).

The game blits a glyph's whole cell at the pen position with black keyed out,
so every glyph shares one baseline inside its cell, and no glyph pixel may be
dark enough to turn black on a 16-bit screen.
"""

import numpy as np
from PIL import Image, ImageDraw, ImageFont

from pixels import FONT

CELL = 16
SIZE = 13          # largest DejaVu Sans size whose Latin-1 set fits a cell
CODES = list(range(32, 127)) + list(range(160, 256))
INK = np.array((255, 250, 232), dtype=np.float64)

# Anti-aliased coverage below this is dropped; the rest maps onto a ramp
# that starts well above black, so edges soften on a dark background
# without ever reaching the key.
CUTOFF = 0.32
RAMP_LOW = 0.45


def _font():
    return ImageFont.truetype(FONT, SIZE)


def _char(code):
    return bytes([code]).decode("latin-1")


def baseline(font):
    top = min(font.getbbox(_char(c), anchor="ls")[1] for c in CODES)
    return -top


def make_font():
    font = _font()
    base = baseline(font)
    sheet = np.zeros((256, 256, 3), np.uint8)
    for code in CODES:
        ch = _char(code)
        left = font.getbbox(ch, anchor="ls")[0]
        cover = Image.new("L", (CELL, CELL), 0)
        # a glyph that hangs left of its origin (like "j") is nudged right
        # so it stays inside its own cell
        ImageDraw.Draw(cover).text((max(0, -left), base), ch, font=font, fill=255, anchor="ls")
        c = np.asarray(cover, dtype=np.float64) / 255.0
        level = np.where(c >= CUTOFF, RAMP_LOW + (1.0 - RAMP_LOW) * (c - CUTOFF) / (1.0 - CUTOFF), 0.0)
        rgb = np.rint(level[..., None] * INK).astype(np.uint8)
        x, y = (code & 15) * CELL, code & 0xF0
        sheet[y:y + CELL, x:x + CELL] = rgb

    space = int(round(font.getlength(" ")))
    widths = bytearray([space] * 256)
    for code in CODES:
        # the soft hyphen has no advance of its own; treat it like a space
        w = int(round(font.getlength(_char(code))))
        widths[code] = min(CELL, w) if w > 0 else space
    return sheet, bytes(widths)
