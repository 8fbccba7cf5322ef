"""Saves the game's window as a PNG, straight from the X server (quicker than xwd and convert,
so that a screenshot lands inside a 1.5 s pause even on a busy machine).

usage: shot.py WINDOW_ID OUT.png
"""
import sys

import numpy
from PIL import Image
from Xlib import X, display


def main(argv):
    screen = display.Display()
    window = screen.create_resource_object("window", int(argv[1], 0))
    geometry = window.get_geometry()
    width, height = geometry.width, geometry.height
    image = window.get_image(0, 0, width, height, X.ZPixmap, 0xFFFFFFFF)
    if geometry.depth != 16:
        print(f"expected a 16-bit window, got depth {geometry.depth}")
        return 1
    # Rows may be padded to 32 bits.
    pixels = numpy.frombuffer(image.data, dtype=numpy.uint16)
    pixels = pixels.reshape(height, len(pixels) // height)[:, :width]
    r = (pixels >> 11) & 0x1F
    g = (pixels >> 5) & 0x3F
    b = pixels & 0x1F
    rgb = numpy.dstack(((r << 3) | (r >> 2), (g << 2) | (g >> 4), (b << 3) | (b >> 2)))
    Image.fromarray(rgb.astype(numpy.uint8), "RGB").save(argv[2])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
