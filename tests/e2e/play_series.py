"""Plays the first four trials of a series in the game's window the way a quick player would,
in one process so that the key presses keep their timing on a busy machine.

usage: play_series.py [--leave-instructions] WINDOW_ID DATA_DIR OUT_DIR

With --leave-instructions it waits for the instructions screen and leaves it with Space itself, so
that its own start (a second or two for Python and its libraries on a busy machine) cannot eat
into the first trial; without, the first trial must just have begun. It waits for the meadow, then
reacts as soon as a bolting sheep is seen right of the herd, until
one reaction lands (a press that comes too late counts as an escape; at most three tries), then
makes false starts until four trials are played. The fifth trial is left alone, so its sheep
escapes. Every step waits for what the window shows, not for a set time, so that a slow machine
only makes the run longer: a reaction has landed when the sheep stays where it was hit, a false
start when the penalty sign shows, and the next trial begins when the sign goes; a press that
fell into a pause (which drops it) is made again. Saves OUT_DIR/reaction.png once the hit sheep
is seen asleep and OUT_DIR/penalty.png with the first penalty sign; exits 1 when no reaction
landed.
"""
import os
import sys
import time

import numpy
from PIL import Image
from Xlib import X, XK, display
from Xlib.ext import xtest

HERD_RIGHT = 76  # the grazing herd stands left of this x
PENALTY_AT = (60, 40)  # where the game draws the penalty sign
PAUSE = 1.5  # s after every trial, on the game's clock
# Generous bounds for a loaded machine: each is reached only when the game has stopped responding.
DEADLINE = 30.0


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


START = time.monotonic()


def note(what):
    """A line of the run's timeline on standard error, for reading a failure."""
    print(f"play_series {time.monotonic() - START:7.3f} s: {what}", file=sys.stderr, flush=True)


def wait_until(moment):
    left = moment - time.monotonic()
    if left > 0:
        time.sleep(left)


class Screen:
    """What the game's window shows, judged against the game's own pictures."""

    def __init__(self, window, data):
        self.window = window
        self.meadow = to565(os.path.join(data, "grass.jpg"))
        sign = to565(os.path.join(data, "penalty.jpg"))
        x, y = PENALTY_AT
        self.sign_area = (slice(y, y + sign.shape[0]), slice(x, x + sign.shape[1]))
        self.sign_opaque = sign != 0  # black is the sign's colour key
        self.sign = sign

    def changed_right_of_herd(self, shot):
        """The columns right of the herd, from HERD_RIGHT on, in which the shot is not the meadow."""
        return numpy.nonzero(numpy.any(shot[:, HERD_RIGHT:] != self.meadow[:, HERD_RIGHT:], axis=0))[0]

    def penalty_shown(self, shot):
        # As tests/e2e/compare.py "over": 1% of the sign's pixels may differ (JPEG rounding).
        differing = numpy.count_nonzero((shot[self.sign_area] != self.sign) & self.sign_opaque)
        return differing <= numpy.count_nonzero(self.sign_opaque) // 100

    def wait_for(self, condition, what, seconds=DEADLINE):
        """The first capture for which condition holds; exits when none does in time."""
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            shot = self.window.capture()
            if condition(shot):
                return shot
            time.sleep(0.01)
        raise SystemExit(f"the window never showed {what} in {seconds:.0f} s")


def react_when_seen(screen):
    """Presses Space once 40 pixels right of the herd have changed; the time of the press."""
    screen.wait_for(
        lambda shot: numpy.count_nonzero(shot[:, HERD_RIGHT:] != screen.meadow[:, HERD_RIGHT:]) >= 40,
        "a bolting sheep")
    screen.window.press_space()
    note("a sheep bolts: Space")
    return time.monotonic()


def reaction_landed(screen, pressed):
    """Whether the press put the sheep to sleep, and the capture that tells. A sheep that escaped
    leaves the meadow bare right of the herd; one put to sleep stays where it was hit: its left
    edge has not moved for half a second, at least a second after the press."""
    left_edges = []  # (time, leftmost changed column)
    deadline = time.monotonic() + DEADLINE
    while time.monotonic() < deadline:
        shot = screen.window.capture()
        now = time.monotonic()
        columns = screen.changed_right_of_herd(shot)
        if len(columns) == 0:
            note("the meadow right of the herd is bare: the sheep escaped")
            return False, shot
        left_edges.append((now, columns[0]))
        recent = [edge for t, edge in left_edges if t >= now - 0.5]
        settled = left_edges[0][0] <= now - 0.5 and len(set(recent)) == 1
        if now >= pressed + 1.0 and settled:
            note(f"the sheep lies still from x {columns[0] + HERD_RIGHT}: a reaction")
            return True, shot
        time.sleep(0.02)
    raise SystemExit("the bolting sheep neither escaped nor stopped")


def false_start(screen, earliest):
    """Presses Space from `earliest` on until the penalty sign shows; the capture that shows it.
    A press that comes while a pause still runs is dropped by the game, so the press is made again
    after a second without the sign."""
    wait_until(earliest)
    deadline = time.monotonic() + DEADLINE
    while time.monotonic() < deadline:
        screen.window.press_space()
        note("Space for a false start")
        tried = time.monotonic()
        while time.monotonic() < tried + 1.0:
            shot = screen.window.capture()
            if screen.penalty_shown(shot):
                note("the penalty sign shows")
                return shot
            time.sleep(0.02)
    raise SystemExit(f"no penalty sign after presses for {DEADLINE:.0f} s")


def main(argv):
    leave_instructions = argv[1] == "--leave-instructions"
    if leave_instructions:
        argv = argv[:1] + argv[2:]
    window = Window(int(argv[1], 0))
    screen = Screen(window, argv[2])
    out = argv[3]
    if leave_instructions:
        instructions = to565(os.path.join(argv[2], "instructions.bmp"))
        screen.wait_for(lambda shot: numpy.array_equal(shot, instructions), "the instructions")
        window.press_space()
        note("the instructions show: Space")
        screen.wait_for(lambda shot: not numpy.array_equal(shot, instructions),
                        "the end of the instructions")
    # The first trial: the meadow with nothing right of the herd.
    screen.wait_for(lambda shot: len(screen.changed_right_of_herd(shot)) == 0, "the meadow")
    note("the meadow shows: the first trial")
    reactions = false_starts = 0
    next_press = time.monotonic()
    for trial in range(1, 5):
        if reactions == 0 and trial <= 3:
            pressed = react_when_seen(screen)
            landed, shot = reaction_landed(screen, pressed)
            if landed:
                reactions += 1
                save(shot, os.path.join(out, "reaction.png"))
            # The pause runs on; pressing again before it can end would only be dropped.
            next_press = pressed + PAUSE + 0.3
        else:
            shot = false_start(screen, next_press)
            false_starts += 1
            if false_starts == 1:
                save(shot, os.path.join(out, "penalty.png"))
            # The sign goes when the pause ends and the next trial begins.
            screen.wait_for(lambda shot: not screen.penalty_shown(shot), "the end of the penalty pause")
            note("the penalty sign is gone: the next trial")
            next_press = time.monotonic()
    print(f"reactions={reactions} false_starts={false_starts}")
    return 0 if reactions == 1 and false_starts >= 1 else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
