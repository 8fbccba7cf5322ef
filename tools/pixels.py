"""Small pixel helpers shared by the data generator and the data tests.

The game blits everything onto a 16-bit RGB565 screen, and SDL compares colour
keys after that conversion, so "is this pixel transparent?" has to be asked in
565 terms, not in 24-bit terms.
"""

import numpy as np
from PIL import Image

SHEEP_KEY = (106, 76, 48)
ZZZ_KEY = (255, 255, 255)
BLACK_KEY = (0, 0, 0)

FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
FONT_BOLD = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"


def to565(rgb):
    """(..., 3) uint8 array -> (..., 3) int array of (r5, g6, b5)."""
    a = np.asarray(rgb).astype(np.int32)
    return np.stack([a[..., 0] >> 3, a[..., 1] >> 2, a[..., 2] >> 3], axis=-1)


def through565(rgb):
    """What a 24-bit colour looks like once it has been on a 565 screen."""
    q = to565(rgb)
    r = (q[..., 0] << 3) | (q[..., 0] >> 2)
    g = (q[..., 1] << 2) | (q[..., 1] >> 4)
    b = (q[..., 2] << 3) | (q[..., 2] >> 2)
    return np.stack([r, g, b], axis=-1).astype(np.uint8)


def keyed565(rgb, key):
    """Boolean mask of pixels that the 565 colour key makes transparent."""
    return np.all(to565(rgb) == to565(np.array(key, dtype=np.uint8)), axis=-1)


def load_rgb(path):
    with Image.open(path) as im:
        return np.array(im.convert("RGB"))


def save_bmp(arr, path):
    # Pillow writes RGB images as plain 24-bit BI_RGB bitmaps with a fixed
    # header, which is what SDL_LoadBMP wants and keeps reruns byte-identical.
    Image.fromarray(np.asarray(arr, dtype=np.uint8), "RGB").save(path, format="BMP")


def save_jpeg(arr, path):
    # Full quality and no chroma subsampling: the game keys black out of
    # these, and JPEG noise around hard edges must not reach the key.
    Image.fromarray(np.asarray(arr, dtype=np.uint8), "RGB").save(
        path, format="JPEG", quality=100, subsampling=0, optimize=False)
