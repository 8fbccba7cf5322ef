"""Plays series with the end-to-end tests' virtual pad (VirtualPad.cpp), plugged in after the
game has started, and reads the score screen after each.

usage: pad_series.py WINDOW_ID DATA_DIR OUT_DIR FIFO GAME_STDERR DESKTOP_SCREEN

Waits for the instructions, plugs the pad in and leaves them with Space: the pad counts from the
next screen, the series. In each of the five trials it waits for a running sheep and presses the
pad's A or right shoulder (by turns), and lets go once the sheep lies asleep or has escaped. Once the score screen shows, its five results are read (ScoreReader) and
the screen is saved as OUT_DIR/score.png. A press that came too late on a busy machine lets its
sheep escape: the pad's Start then leaves the score screen for another series, up to SERIES in all.
The five results of the first series without an escape or a false start are printed on one line,
the score screen left showing. Exits 1 when there is none, or a screen never shows.
"""
import errno
import os
import subprocess
import sys
import tempfile
import time

import numpy

from play_series import DEADLINE, HERD_RIGHT, Screen, Window, note, save, to565

# The Xbox 360 pad's buttons as the virtual pad numbers them (xpad's order).
A, RIGHT_SHOULDER, START = 0, 5, 7
CODES = (750, 999)  # the results of an escape and of a false start
SERIES = 3  # played at most, until one has five reactions
MAX_DIGITS = 6  # a result or a code has fewer


def pad(fifo, *commands):
    """Writes commands to the virtual pad; the game must hold the FIFO's other end."""
    deadline = time.monotonic() + DEADLINE
    while True:
        try:
            descriptor = os.open(fifo, os.O_WRONLY | os.O_NONBLOCK)
            break
        except OSError as error:
            # No reader yet: the game's pad thread opens the FIFO again after each writer.
            if error.errno != errno.ENXIO or time.monotonic() > deadline:
                raise SystemExit(f"the virtual pad does not read {fifo}: {error}")
            time.sleep(0.01)
    with os.fdopen(descriptor, "w") as writer:
        writer.write("".join(f"{command}\n" for command in commands))


def wait_for_line(path, line):
    """Waits until the game's standard error holds the line (the virtual pad's answer)."""
    deadline = time.monotonic() + DEADLINE
    while time.monotonic() < deadline:
        with open(path, encoding="utf-8", errors="replace") as stream:
            if line in stream.read().splitlines():
                return
        time.sleep(0.02)
    raise SystemExit(f"the game never wrote {line!r} on standard error")


class ScoreReader:
    """Reads the five results off the score screen by drawing candidate score screens with the
    game's own code (tests/web/DesktopScreen.cpp) and comparing each line with the window."""

    def __init__(self, desktop_screen, data, work):
        self.desktop_screen = desktop_screen
        self.data = data
        self.work = work
        self.renders = 0
        # The text lines are the bands of rows in which a score screen differs from its bare
        # picture: five results, then the average.
        bare = to565(os.path.join(data, "Vemor.bmp"))
        rows = numpy.nonzero(numpy.any(self.render([8] * 5) != bare, axis=1))[0]
        breaks = numpy.nonzero(numpy.diff(rows) > 1)[0]
        starts = numpy.concatenate(([rows[0]], rows[breaks + 1]))
        ends = numpy.concatenate((rows[breaks], [rows[-1]])) + 1
        self.bands = [slice(s, e) for s, e in zip(starts, ends)]
        if len(self.bands) != 6:
            raise SystemExit(f"a score screen shows {len(self.bands)} lines of text, not 6")

    def render(self, results):
        out = os.path.join(self.work, "candidate.bmp")
        subprocess.run([self.desktop_screen, self.data, out, "score", *map(str, results)],
                       check=True)
        self.renders += 1
        return to565(out)

    @staticmethod
    def first_difference(a, b):
        """The first column in which two bands differ, or None when they are the same."""
        columns = numpy.nonzero(numpy.any(a != b, axis=0))[0]
        return None if len(columns) == 0 else columns[0]

    def read(self, shot):
        """The five results the shot shows, digit by digit from the left: of ten candidates for the
        next digit the right one matches the line furthest, as every digit is as wide as the next.
        The screen drawn from the results read must then be the shot itself, average and all."""
        prefixes = [""] * 5
        done = [False] * 5
        for _ in range(MAX_DIGITS):
            reach = [(-1, None)] * 5
            for digit in "0123456789":
                candidates = [int(p) if d else int(p + digit) for p, d in zip(prefixes, done)]
                drawn = self.render(candidates)
                for k in range(5):
                    if done[k] or (digit == "0" and prefixes[k] == ""):
                        continue
                    band = self.bands[k]
                    at = self.first_difference(drawn[band], shot[band])
                    if at is None:
                        reach[k] = (shot.shape[1], digit)
                    elif at > reach[k][0]:
                        reach[k] = (at, digit)
            for k in range(5):
                if done[k]:
                    continue
                prefixes[k] += reach[k][1]
                done[k] = reach[k][0] == shot.shape[1]
            if all(done):
                break
        if not all(done):
            raise SystemExit(f"the score screen's results could not be read: {prefixes}")
        results = [int(p) for p in prefixes]
        drawn = self.render(results)
        if not numpy.array_equal(drawn, shot):
            differing = numpy.count_nonzero(drawn != shot)
            raise SystemExit(f"the score screen is not the one of {results}: {differing} pixels differ")
        note(f"the score screen shows {results} ({self.renders} screens drawn to read it)")
        return results


class Meadow:
    """What runs on the meadow right of the herd. Sheep put to sleep stay where they were hit for
    the rest of the series, breathing: the box of each is left out. The "zzz" that rise above them
    are left out by their colour, bluer than red by 16 of 255 or more, as zzz.bmp's blues blended
    over anything are and no sheep's colour is: the particles of sleepers side by side would
    otherwise make a run as wide as a sheep. A sheep is seen as at least RUNNER columns side by
    side that are not meadow within the rows of one sheep."""

    SHEEP = 48  # a sheep's picture, pixels square
    MARGIN = 6  # around a sleeper's box, pixels
    RUNNER = 24  # columns
    ROWS_STEP = 8  # rows between the windows of a sheep's height looked at

    def __init__(self, screen):
        self.screen = screen
        self.meadow = screen.meadow[:, HERD_RIGHT:]
        self.asleep = numpy.zeros(self.meadow.shape, dtype=bool)

    def changed(self, shot):
        """The pixels right of the herd, from HERD_RIGHT on, that are neither meadow, nor sleepers,
        nor "zzz"."""
        right = shot[:, HERD_RIGHT:].astype(numpy.int32)
        zzz = (right & 31) - (right >> 11) >= 2
        return (right != self.meadow) & ~self.asleep & ~zzz

    def runner(self, shot):
        """The first column of the widest run of changed columns within the rows of one sheep, when
        it is a sheep's; or None."""
        changed = self.changed(shot)
        best = (0, None)  # (width, first column)
        for top in range(0, changed.shape[0] - self.SHEEP + 1, self.ROWS_STEP):
            window = changed[top:top + self.SHEEP + self.ROWS_STEP]
            columns = numpy.concatenate(([False], numpy.any(window, axis=0), [False]))
            edges = numpy.nonzero(numpy.diff(columns.astype(numpy.int8)))[0]
            starts, ends = edges[0::2], edges[1::2]
            if len(starts) == 0:
                continue
            widest = numpy.argmax(ends - starts)
            if ends[widest] - starts[widest] > best[0]:
                best = (ends[widest] - starts[widest], starts[widest])
        return best[1] if best[0] >= self.RUNNER else None

    def running(self, shot):
        return self.runner(shot) is not None

    def settle(self, pressed):
        """After a press on a running sheep: True once it lies still where it was hit (its left
        edge unmoved for half a second, at least a second after the press), and its box is then
        left out; False when it has run off the screen. A sheep hit at the herd's edge may show
        too little of its sleeping picture right of the herd to be seen as a sheep: one that is
        lost from sight away from the right edge lies asleep there."""
        edges = []  # (time, left edge)
        last_seen = None  # the last capture that showed it
        deadline = time.monotonic() + DEADLINE
        while time.monotonic() < deadline:
            shot = self.screen.window.capture()
            now = time.monotonic()
            left = self.runner(shot)
            if left is None:
                if edges and edges[-1][1] + HERD_RIGHT < shot.shape[1] - 2 * self.SHEEP:
                    self.put_to_sleep(last_seen, edges[-1][1])
                    note(f"the sheep lies at the herd's edge from x {edges[-1][1] + HERD_RIGHT}: a reaction")
                    return True
                note("nothing runs right of the herd: the sheep escaped")
                return False
            edges.append((now, left))
            last_seen = shot
            recent = {edge for t, edge in edges if t >= now - 0.5}
            if now >= pressed + 1.0 and edges[0][0] <= now - 0.5 and len(recent) == 1:
                self.put_to_sleep(shot, left)
                note(f"the sheep lies still from x {left + HERD_RIGHT}: a reaction")
                return True
            time.sleep(0.02)
        raise SystemExit("the running sheep neither escaped nor stopped")

    def put_to_sleep(self, shot, left):
        """Leaves out the box of the sheep whose left edge `shot` shows at `left` (from HERD_RIGHT
        on), where it sleeps."""
        box = self.changed(shot)[:, left:left + self.SHEEP]
        rows = numpy.nonzero(numpy.any(box, axis=1))[0]
        top, bottom = max(rows[0] - self.MARGIN, 0), rows[-1] + 1 + self.MARGIN
        self.asleep[top:bottom, max(left - self.MARGIN, 0):left + self.SHEEP + self.MARGIN] = True


def main(argv):
    window = Window(int(argv[1], 0))
    data, out, fifo, game_stderr, desktop_screen = argv[2:7]
    screen = Screen(window, data)
    reader = ScoreReader(desktop_screen, data, tempfile.mkdtemp(dir=out))
    instructions = to565(os.path.join(data, "instructions.bmp"))
    score_margin = to565(os.path.join(data, "Vemor.bmp"))[:, :40]

    screen.wait_for(lambda shot: numpy.array_equal(shot, instructions), "the instructions")
    pad(fifo, "attach")
    wait_for_line(game_stderr, "virtual pad: attach: done")
    note("the pad is plugged in on the instructions")
    window.press_space()
    screen.wait_for(lambda shot: not numpy.array_equal(shot, instructions),
                    "the end of the instructions")

    for series in range(1, SERIES + 1):
        meadow = Meadow(screen)
        screen.wait_for(lambda shot: not meadow.running(shot), "the meadow")
        for trial in range(5):
            screen.wait_for(meadow.running, "a running sheep")
            button = (A, RIGHT_SHOULDER)[trial % 2]
            pad(fifo, f"press {button}")
            pressed = time.monotonic()
            note(f"series {series}, trial {trial + 1}: a sheep runs: pad button {button}")
            meadow.settle(pressed)
            # Held until the game has shown that it took the press: SDL 2 reads a virtual pad
            # once a frame, and a press let go before that would never be seen.
            pad(fifo, f"release {button}")

        shot = screen.wait_for(lambda shot: numpy.array_equal(shot[:, :40], score_margin),
                               "the score screen")
        save(shot, os.path.join(out, "score.png"))
        results = reader.read(shot)
        if not any(result in CODES for result in results):
            print(" ".join(map(str, results)))
            return 0
        # A press that came too late on a busy machine: another series, begun with Start.
        pad(fifo, f"press {START}")
        screen.wait_for(lambda shot: not numpy.array_equal(shot[:, :40], score_margin),
                        "the end of the score screen")
        pad(fifo, f"release {START}")
    raise SystemExit(f"no series of five reactions in {SERIES}")


if __name__ == "__main__":
    sys.exit(main(sys.argv))
