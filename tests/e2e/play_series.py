"""Plays the first four trials of a series in the game's window the way a quick player would,
in one process so that the key presses keep their timing on a busy machine.

usage: play_series.py WINDOW_ID DATA_DIR OUT_DIR

It reacts as soon as a bolting sheep is seen right of the herd, until one reaction lands (a press
that comes too late counts as an escape; at most three tries), then makes false starts, each
300 ms into its trial, until four trials are played. The fifth trial is left alone, so its sheep
escapes. Saves OUT_DIR/reaction.png half a second after the reaction that landed and
OUT_DIR/penalty.png 400 ms after the first false start; exits 1 when no reaction landed.
"""
import os
import sys
import time

import numpy
from PIL import Image
from Xlib import X, XK, display
from Xlib.ext import xtest

HERD_RIGHT = 76  # the grazing herd stands left of this x
PAUSE = 1.5  # s after every trial


class Window:
    def __init__(self, window_id):
        self.screen = display.Display()
        self.window = self.screen.create_resource_object("window", window_id)
        self.space = self.screen.keysym_to_keycode(XK.string_to_keysym("space"))

    def capture(self):
        """The window as 16-bit pixels, rows by columns."""
        g = self.window.get_geometry()
        data = self.window.get_image(0, 0, g.width, g.height, X.ZPixmap, 0xFFFFFFFF).data
        pixels = numpy.frombuffer(data, dtype=numpy.uint16)
        return pixels.reshape(g.height, len(pixels) // g.height)[:, : g.width]

    def press_space(self):
        xtest.fake_input(self.screen, X.KeyPress, self.space)
        xtest.fake_input(self.screen, X.KeyRelease, self.space)
        self.screen.sync()


def to565(path):
    rgb = numpy.asarray(Image.open(path).convert("RGB"), dtype=numpy.uint16)
    return ((rgb[:, :, 0] >> 3) << 11) | ((rgb[:, :, 1] >> 2) << 5) | (rgb[:, :, 2] >> 3)


def save(pixels, path):
    r, g, b = (pixels >> 11) & 0x1F, (pixels >> 5) & 0x3F, pixels & 0x1F
    rgb = numpy.dstack(((r << 3) | (r >> 2), (g << 2) | (g >> 4), (b << 3) | (b >> 2)))
    Image.fromarray(rgb.astype(numpy.uint8), "RGB").save(path)


def wait_until(moment):
    left = moment - time.monotonic()
    if left > 0:
        time.sleep(left)


def react_when_seen(window, seconds=10):
    """Presses Space once 40 pixels right of the herd have changed; the time of the press."""
    baseline = window.capture()[:, HERD_RIGHT + 24 :]
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if numpy.count_nonzero(window.capture()[:, HERD_RIGHT + 24 :] != baseline) >= 40:
            window.press_space()
            return time.monotonic()
    raise SystemExit("no sheep bolted")


def main(argv):
    window = Window(int(argv[1], 0))
    meadow = to565(os.path.join(argv[2], "grass.jpg"))
    out = argv[3]
    reactions = false_starts = 0
    for trial in range(1, 5):
        if reactions == 0 and trial <= 3:
            pressed = react_when_seen(window)
            wait_until(pressed + 0.5)
            shot = window.capture()
            # Escaped sheep are hidden: only a sleeping one shows right of the herd.
            if numpy.count_nonzero(shot[:, HERD_RIGHT:] != meadow[:, HERD_RIGHT:]) > 0:
                reactions += 1
                save(shot, os.path.join(out, "reaction.png"))
            # The next trial: the pause plus a little, well before any sheep may bolt.
            wait_until(pressed + PAUSE + 0.3)
        else:
            window.press_space()
            pressed = time.monotonic()
            false_starts += 1
            wait_until(pressed + 0.4)
            if false_starts == 1:
                save(window.capture(), os.path.join(out, "penalty.png"))
            wait_until(pressed + PAUSE + 0.3)
    print(f"reactions={reactions} false_starts={false_starts}")
    return 0 if reactions == 1 and false_starts >= 1 else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
