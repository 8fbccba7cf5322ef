"""The game's window enlarged by a whole factor, seen as the game's own 320x240 16-bit picture.

usage: scaled_window.py size WINDOW_ID
       scaled_window.py shot WINDOW_ID FACTOR OUT.png
       scaled_window.py play [--leave-instructions] WINDOW_ID FACTOR DATA_DIR OUT_DIR

"size" prints the window's width and height. "shot" checks that every FACTOR x FACTOR block of the
window is one colour (nearest-neighbour scaling, no blur) and writes one pixel per block to
OUT.png; it exits 1, naming the first blocks that are not, when some are not. "play" runs the
end-to-end player (tests/e2e/play_series.py) on that reduced picture, so that its positions stay
the game's; --leave-instructions is the player's own. Windows of 16 and 24/32-bit depth both work.
"""
import os
import sys

import numpy
from PIL import Image
from Xlib import X, display

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import play_series  # noqa: E402


def capture_rgb(window):
    """The whole window as rows x columns x 3 bytes of 8-bit colour."""
    g = window.get_geometry()
    data = window.get_image(0, 0, g.width, g.height, X.ZPixmap, 0xFFFFFFFF).data
    if g.depth == 16:
        pixels = numpy.frombuffer(data, dtype=numpy.uint16)
        pixels = pixels.reshape(g.height, len(pixels) // g.height)[:, : g.width]
        r, g6, b = (pixels >> 11) & 0x1F, (pixels >> 5) & 0x3F, pixels & 0x1F
        return numpy.dstack(((r << 3) | (r >> 2), (g6 << 2) | (g6 >> 4), (b << 3) | (b >> 2))).astype(
            numpy.uint8)
    # 24-bit depth: 32 bits per pixel, blue, green, red, unused, rows possibly padded.
    pixels = numpy.frombuffer(data, dtype=numpy.uint8)
    pixels = pixels.reshape(g.height, len(pixels) // g.height)[:, : 4 * g.width]
    pixels = pixels.reshape(g.height, g.width, 4)
    return pixels[:, :, 2::-1].copy()


def reduce(rgb, factor):
    """One pixel per factor x factor block, and the blocks that are not one colour."""
    h, w = rgb.shape[0] // factor, rgb.shape[1] // factor
    blocks = rgb[: h * factor, : w * factor].reshape(h, factor, w, factor, 3)
    corner = blocks[:, 0, :, 0, :]
    uneven = numpy.any(blocks != corner[:, None, :, None, :], axis=(1, 3, 4))
    return corner, uneven


def to565(rgb):
    rgb = rgb.astype(numpy.uint16)
    return ((rgb[:, :, 0] >> 3) << 11) | ((rgb[:, :, 1] >> 2) << 5) | (rgb[:, :, 2] >> 3)


def main(argv):
    player_options = [a for a in argv[2:] if a == "--leave-instructions"]
    argv = argv[:2] + [a for a in argv[2:] if a not in player_options]
    if len(argv) < 3 or argv[1] not in ("size", "shot", "play"):
        print(__doc__)
        return 2
    screen = display.Display()
    window = screen.create_resource_object("window", int(argv[2], 0))
    if argv[1] == "size":
        g = window.get_geometry()
        print(f"{g.width}x{g.height}")
        return 0
    factor = int(argv[3])
    if argv[1] == "shot":
        picture, uneven = reduce(capture_rgb(window), factor)
        if uneven.any():
            ys, xs = numpy.nonzero(uneven)
            print(f"{len(xs)} blocks of {factor}x{factor} are not one colour, e.g. at game pixels "
                  f"{list(zip(xs[:5].tolist(), ys[:5].tolist()))}")
            return 1
        Image.fromarray(picture, "RGB").save(argv[4])
        return 0

    class ReducedWindow(play_series.Window):
        def capture(self):
            return to565(reduce(capture_rgb(self.window), factor)[0])

    play_series.Window = ReducedWindow
    return play_series.main([argv[0]] + player_options + [argv[2]] + argv[4:])


if __name__ == "__main__":
    sys.exit(main(sys.argv))
