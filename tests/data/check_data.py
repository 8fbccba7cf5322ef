#!/usr/bin/python3
"""Checks on the committed game data in data/.

    check_data.py CHECK [--data DIR]

CHECK is one of: regenerate_identical, layouts, sprites, glyphs, penalty,
sounds.  Every failed check prints what it expected and what it found; the
exit status is 1 if anything failed.
"""

import argparse
import os
import struct
import subprocess
import sys
import tempfile
import wave

import numpy as np
from PIL import Image

sys.dont_write_bytecode = True  # leave no caches in the source tree

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.normpath(os.path.join(HERE, "..", ".."))
TOOLS = os.path.join(REPO, "tools")
sys.path.insert(0, TOOLS)

from make_data import FILES  # noqa: E402
from pixels import BLACK_KEY, SHEEP_KEY, ZZZ_KEY, keyed565, load_rgb, to565  # noqa: E402

SCREEN_W, SCREEN_H = 320, 240
PENALTY_AT = (60, 40)

# name -> (frames, key, expected frame width, expected frame height)
SHEETS = {
    "eating.bmp": (15, SHEEP_KEY, 64, 48),
    "running.bmp": (9, SHEEP_KEY, 64, 48),
    "sleeping.bmp": (7, SHEEP_KEY, 64, 48),
    "zzz.bmp": (15, ZZZ_KEY, 16, 16),
}
LOOPING = ("eating.bmp", "running.bmp", "zzz.bmp")
ZZZ_ORIGIN = (54, 30)   # where the game starts a sleeper's particles


class Report:
    def __init__(self):
        self.failures = []
        self.checked = 0

    def check(self, ok, what, expected, found):
        self.checked += 1
        if not ok:
            self.failures.append("%s: expected %s, found %s" % (what, expected, found))
        return ok

    def finish(self, name):
        for f in self.failures:
            print("FAIL", f)
        print("%s: %d checks, %d failed" % (name, self.checked, len(self.failures)))
        return 1 if self.failures else 0


def _frames(arr, n):
    w = arr.shape[1] // n
    return [arr[:, i * w:(i + 1) * w] for i in range(n)]


def _where(mask, limit=5):
    ys, xs = np.nonzero(mask)
    pts = ["(%d,%d)" % (x, y) for x, y in zip(xs[:limit], ys[:limit])]
    return "%d pixels, e.g. %s" % (len(xs), " ".join(pts))


# ---------------------------------------------------------------- checks

def regenerate_identical(data, r):
    with tempfile.TemporaryDirectory() as tmp:
        run = subprocess.run([sys.executable, "-B", os.path.join(TOOLS, "make_data.py"), tmp],
                             capture_output=True, text=True)
        if not r.check(run.returncode == 0, "generator exit status", 0,
                       "%d\n%s" % (run.returncode, run.stderr)):
            return
        for name in FILES:
            with open(os.path.join(tmp, name), "rb") as f:
                fresh = f.read()
            path = os.path.join(data, name)
            if not r.check(os.path.exists(path), name, "a committed file", "none"):
                continue
            with open(path, "rb") as f:
                kept = f.read()
            first = next((i for i, (a, b) in enumerate(zip(fresh, kept)) if a != b),
                         min(len(fresh), len(kept)))
            r.check(fresh == kept, name + " regenerated",
                    "identical to data/ (%d bytes)" % len(kept),
                    "%d bytes, first difference at byte %d" % (len(fresh), first))


def _bmp_header(path):
    with open(path, "rb") as f:
        head = f.read(54)
    magic = head[:2]
    dib, width, height, planes, bits, compression = struct.unpack("<IiiHHI", head[14:34])
    return magic, dib, width, height, planes, bits, compression


def layouts(data, r):
    for name in FILES:
        if name.endswith(".bmp"):
            magic, dib, w, h, planes, bits, comp = _bmp_header(os.path.join(data, name))
            r.check((magic, dib, planes, bits, comp) == (b"BM", 40, 1, 24, 0),
                    name + " BMP header (magic, header size, planes, bits, compression)",
                    (b"BM", 40, 1, 24, 0), (magic, dib, planes, bits, comp))
        if name.endswith(".jpg"):
            with Image.open(os.path.join(data, name)) as im:
                r.check((im.format, im.mode) == ("JPEG", "RGB"), name + " format",
                        ("JPEG", "RGB"), (im.format, im.mode))

    size = {}
    for name in FILES:
        if name.endswith((".bmp", ".jpg")):
            with Image.open(os.path.join(data, name)) as im:
                size[name] = im.size

    for name in ("grass.jpg", "instructions.bmp", "credits.bmp", "Vemor.bmp"):
        r.check(size[name] == (SCREEN_W, SCREEN_H), name + " size", (SCREEN_W, SCREEN_H),
                size[name])
    r.check(size["vera.bmp"] == (256, 256), "vera.bmp size", (256, 256), size["vera.bmp"])
    dat = os.path.getsize(os.path.join(data, "vera.dat"))
    r.check(dat == 256, "vera.dat length", 256, dat)

    pw, ph = size["penalty.jpg"]
    r.check(pw <= 200 and ph <= 160, "penalty.jpg size", "at most 200x160", (pw, ph))
    r.check(PENALTY_AT[0] + pw <= SCREEN_W and PENALTY_AT[1] + ph <= SCREEN_H,
            "penalty.jpg drawn at %s" % (PENALTY_AT,), "inside the screen",
            "reaches (%d,%d)" % (PENALTY_AT[0] + pw, PENALTY_AT[1] + ph))

    # The game cuts frames with integer division: no columns may be left over.
    sheep_sizes = set()
    for name, (n, _, fw, fh) in SHEETS.items():
        w, h = size[name]
        r.check((w // n, h, w % n) == (fw, fh, 0), name + " frame width, height, leftover columns",
                (fw, fh, 0), (w // n, h, w % n))
        if name != "zzz.bmp":
            sheep_sizes.add((w // n, h))
    r.check(len(sheep_sizes) == 1, "sheep frame sizes", "one size for all three sheets",
            sorted(sheep_sizes))


def sprites(data, r):
    for name, (n, key, _, _) in SHEETS.items():
        frames = _frames(load_rgb(os.path.join(data, name)), n)
        exact = [np.all(f == np.array(key, np.uint8), axis=-1) for f in frames]
        for i, (f, is_key) in enumerate(zip(frames, exact)):
            what = "%s frame %d" % (name, i)
            border = np.zeros_like(is_key)
            border[0, :] = border[-1, :] = border[:, 0] = border[:, -1] = True
            r.check(not np.any(border & ~is_key), what + " border", "only the key %s" % (key,),
                    _where(border & ~is_key))
            # A pixel that is not the key but lands on the key in 16 bits
            # would be punched out as a hole.
            holes = keyed565(f, key) & ~is_key
            r.check(not holes.any(), what + " near-key pixels",
                    "none converting to 565 %s" % (tuple(to565(np.array(key))),), _where(holes))
            r.check((~is_key).sum() > 0, what + " drawing", "some opaque pixels", "none")

        diffs = [int(np.any(frames[i] != frames[i + 1], axis=-1).sum()) for i in range(n - 1)]
        r.check(min(diffs) > 0, name + " changed pixels between neighbouring frames",
                "no repeated frame", diffs)
        if name in LOOPING:
            wrap = int(np.any(frames[-1] != frames[0], axis=-1).sum())
            r.check(wrap <= max(diffs), name + " step from the last frame to the first",
                    "no bigger than the largest step inside the loop (%d)" % max(diffs), wrap)

    # The sleeper's "z" particles start at ZZZ_ORIGIN: the resting head must be there.
    rest = _frames(load_rgb(os.path.join(data, "sleeping.bmp")), 7)[6]
    x, y = ZZZ_ORIGIN
    near = ~np.all(rest[y - 3:y + 4, x - 3:x + 4] == np.array(SHEEP_KEY, np.uint8), axis=-1)
    r.check(near.sum() >= 25, "sleeping frame 6 around %s" % (ZZZ_ORIGIN,),
            "the head (at least 25 of 49 pixels drawn)", int(near.sum()))


def glyphs(data, r):
    sheet = load_rgb(os.path.join(data, "vera.bmp"))
    with open(os.path.join(data, "vera.dat"), "rb") as f:
        widths = f.read()

    black = np.all(sheet == 0, axis=-1)
    # every glyph pixel must show clearly on the 16-bit screen, far from the key
    dim = ~black & (sheet.min(axis=-1) < 64)
    r.check(not dim.any(), "vera.bmp glyph pixels", "exact black or every channel >= 64",
            _where(dim))

    def cell(code):
        return ~black[code & 0xF0:(code & 0xF0) + 16, (code & 15) * 16:(code & 15) * 16 + 16]

    should_ink = [c for c in range(33, 127)] + [c for c in range(161, 256) if c != 173]
    blank = [c for c in range(256) if c < 32 or 127 <= c < 160 or c in (32, 160)]
    missing = [c for c in should_ink if not cell(c).any()]
    r.check(not missing, "glyphs with ink", "all printable codes", "empty: %s" % missing)
    stray = [c for c in blank if cell(c).any()]
    r.check(not stray, "cells without a glyph", "empty", "ink in %s" % stray)

    r.check(len(widths) == 256, "vera.dat length", 256, len(widths))
    bad = {c: widths[c] for c in range(len(widths)) if not 1 <= widths[c] <= 16}
    r.check(not bad, "advance widths", "1..16 for every code", bad)

    # Ink may not run into the next letter by more than a pixel, except for
    # the underscore, which is drawn wide so that a run of them joins up.
    over = {}
    for c in should_ink:
        if chr(c) == "_":
            continue
        cols = np.nonzero(cell(c).any(axis=0))[0]
        if len(cols) and cols[-1] + 1 > widths[c] + 1:
            over[chr(c)] = (int(cols[-1] + 1), widths[c])
    r.check(not over, "glyph ink against advance", "ink right edge <= advance + 1",
            "(ink edge, advance): %s" % over)

    # One baseline for all: the cell is blitted at the pen without offsets.
    bottoms = {}
    for ch in "ABHXZaxz0123456789":
        rows = np.nonzero(cell(ord(ch)).any(axis=1))[0]
        bottoms.setdefault(int(rows[-1]), []).append(ch)
    r.check(len(bottoms) == 1, "baseline of letters without descenders", "one bottom row",
            bottoms)


def penalty(data, r):
    from screens import penalty_picture
    drawn = penalty_picture()
    shown = load_rgb(os.path.join(data, "penalty.jpg"))
    if not r.check(drawn.shape == shown.shape, "penalty.jpg size", drawn.shape[:2],
                   shown.shape[:2]):
        return
    meant_clear = np.all(drawn == 0, axis=-1)
    clear = keyed565(shown, BLACK_KEY)
    r.check(not (meant_clear & ~clear).any(), "penalty.jpg background",
            "every background pixel decodes to 16-bit black", _where(meant_clear & ~clear))
    r.check(not (~meant_clear & clear).any(), "penalty.jpg sign",
            "no sign pixel decodes to 16-bit black (a hole)", _where(~meant_clear & clear))
    r.check(0.1 < meant_clear.mean() < 0.9, "penalty.jpg background share",
            "between 10% and 90%", "%.0f%%" % (100 * meant_clear.mean()))


def _pitch(samples, rate):
    """Median pitch over the steady middle, from autocorrelation peaks."""
    x = samples.astype(np.float64)
    mid = x[len(x) // 4:3 * len(x) // 4]
    win = int(0.04 * rate)
    lo, hi = int(rate / 800), int(rate / 100)
    est = []
    for s in range(0, len(mid) - win, win // 2):
        seg = mid[s:s + win] - mid[s:s + win].mean()
        ac = np.correlate(seg, seg, "full")[win - 1:]
        if ac[0] <= 0:
            continue
        est.append(rate / (lo + np.argmax(ac[lo:hi])))
    return float(np.median(est)) if est else 0.0


def sounds(data, r):
    pitches = {}
    for name in ("bleat3.wav", "bleat4.wav", "bleat5.wav"):
        with wave.open(os.path.join(data, name), "rb") as w:
            fmt = (w.getframerate(), w.getsampwidth(), w.getcomptype())
            channels, frames = w.getnchannels(), w.getnframes()
            raw = w.readframes(frames)
        r.check(fmt == (22050, 2, "NONE"), name + " rate, bytes per sample, compression",
                (22050, 2, "NONE"), fmt)
        r.check(channels in (1, 2), name + " channels", "1 or 2", channels)
        if fmt[1] != 2 or channels not in (1, 2):
            continue
        s = np.frombuffer(raw, "<i2").reshape(-1, channels)[:, 0].astype(np.int32)
        rate = fmt[0]
        dur = len(s) / rate
        r.check(0.4 <= dur <= 1.0, name + " duration", "0.4 to 1.0 s", "%.3f s" % dur)
        peak = np.abs(s).max() / 32768.0
        db = 20 * np.log10(max(peak, 1e-9))
        r.check(-9.0 <= db <= -1.0, name + " peak", "-9 to -1 dBFS", "%.2f dBFS" % db)
        r.check(abs(s[0]) <= 64 and abs(s[-1]) <= 64, name + " first and last sample",
                "within 64 of zero", (int(s[0]), int(s[-1])))
        edge = int(0.002 * rate)
        ends = (int(np.abs(s[:edge]).max()), int(np.abs(s[-edge:]).max()))
        r.check(max(ends) <= 0.1 * np.abs(s).max(), name + " loudest sample in the first and last 2 ms",
                "at most 10%% of the peak (%d)" % int(0.1 * np.abs(s).max()), ends)
        pitches[name] = _pitch(s, rate)
        r.check(150 <= pitches[name] <= 500, name + " pitch", "150 to 500 Hz",
                "%.0f Hz" % pitches[name])
    vals = sorted(pitches.values())
    close = [(a, b) for a, b in zip(vals, vals[1:]) if b < a * 1.1]
    r.check(not close, "three voices", "pitches at least 10% apart",
            {k: round(v) for k, v in pitches.items()})


CHECKS = {f.__name__: f for f in (regenerate_identical, layouts, sprites, glyphs, penalty, sounds)}


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("check", choices=sorted(CHECKS))
    ap.add_argument("--data", default=os.path.join(REPO, "data"))
    args = ap.parse_args()
    r = Report()
    CHECKS[args.check](args.data, r)
    return r.finish(args.check)


if __name__ == "__main__":
    sys.exit(main())
