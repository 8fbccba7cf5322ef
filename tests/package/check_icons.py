#!/usr/bin/python3
"""Checks on the committed icons, the desktop's in packaging/icons/ and the web app's in
site/icons/; exits 1 naming each icon that fails.

    check_icons.py regenerate_identical   what tools/icons.py makes today, byte for byte, at
                                          every size it makes
    check_icons.py whole_sheep            every icon shows the whole sheep: nothing of it on the
                                          icon's outer edge, where a cut-off sheep runs out, and
                                          its box in the proportions of the sheep in the game's
                                          frame, which a cut would change
"""

import os
import subprocess
import sys
import tempfile

import numpy as np
from PIL import Image

sys.dont_write_bytecode = True  # leave no caches in the source tree

REPO = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
# Each folder of committed icons, in the order tools/icons.py takes them.
COMMITTED = (os.path.join(REPO, "packaging", "icons"), os.path.join(REPO, "site", "icons"))
sys.path.insert(0, os.path.join(REPO, "tools"))

import icons  # noqa: E402
from pixels import SHEEP_KEY  # noqa: E402

# How far an icon's sheep may stray from the frame's width-to-height ratio: resampling to whole
# pixels moves it by a few per cent (14x9 at 16 px), a cut by far more (46x35 for 57x35).
RATIO_TOLERANCE = 0.08


def regenerate_identical():
    with tempfile.TemporaryDirectory() as scratch:
        fresh = [os.path.join(scratch, str(k)) for k in range(len(COMMITTED))]
        run = subprocess.run([sys.executable, "-B", os.path.join(REPO, "tools", "icons.py"), *fresh],
                             capture_output=True, text=True)
        if run.returncode != 0:
            print("tools/icons.py failed with status %d:\n%s" % (run.returncode, run.stderr))
            return 1
        failed = False
        checked = 0
        for made_dir, kept_dir in zip(fresh, COMMITTED):
            made = sorted(os.listdir(made_dir))
            kept = sorted(os.listdir(kept_dir))
            checked += len(made)
            if made != kept:
                print("%s: icons made %s, committed %s" % (os.path.relpath(kept_dir, REPO), made, kept))
                failed = True
            for name in sorted(set(made) & set(kept)):
                with open(os.path.join(made_dir, name), "rb") as f:
                    new = f.read()
                with open(os.path.join(kept_dir, name), "rb") as f:
                    old = f.read()
                if new != old:
                    first = next((i for i, (a, b) in enumerate(zip(new, old)) if a != b),
                                 min(len(new), len(old)))
                    print("%s: regenerated %d bytes, committed %d, first difference at byte %d"
                          % (os.path.relpath(os.path.join(kept_dir, name), REPO), len(new), len(old),
                             first))
                    failed = True
    print("%d icons checked, %s" % (checked, "some differ" if failed else "all identical"))
    return 1 if failed else 0


def box(mask):
    """(left, top, width, height) of the True pixels."""
    ys, xs = np.nonzero(mask)
    return xs.min(), ys.min(), xs.max() - xs.min() + 1, ys.max() - ys.min() + 1


def whole_sheep():
    frame = icons._frame()
    _, _, frame_w, frame_h = box(~np.all(frame == SHEEP_KEY, axis=-1))
    whole = frame_w / frame_h
    failed = False
    names = sorted(os.path.relpath(os.path.join(folder, name), REPO)
                   for folder in COMMITTED for name in os.listdir(folder))
    for name in names:
        icon = np.array(Image.open(os.path.join(REPO, name)).convert("RGBA"))
        rgb = icon[:, :, :3]
        meadow = np.all(rgb == icons.MEADOW, axis=-1) | np.all(rgb == icons.MEADOW_EDGE, axis=-1)
        sheep = (icon[:, :, 3] > 0) & ~meadow
        if not sheep.any():
            print("%s: no sheep" % name)
            failed = True
            continue
        left, top, w, h = box(sheep)
        size = icon.shape[0]
        edges = [where for where, pixels in (("left", sheep[:, 0]), ("right", sheep[:, -1]),
                                             ("top", sheep[0]), ("bottom", sheep[-1]))
                 if pixels.any()]
        if edges:
            print("%s: the sheep runs off the icon's %s edge (its box %dx%d at %d,%d of %d)"
                  % (name, " and ".join(edges), w, h, left, top, size))
            failed = True
        if abs(w / h / whole - 1) > RATIO_TOLERANCE:
            print("%s: the sheep's box is %dx%d, width/height %.2f; the whole sheep's in the frame "
                  "%dx%d, %.2f" % (name, w, h, w / h, frame_w, frame_h, whole))
            failed = True
    print("%d icons checked, %s" % (len(names), "some cut" if failed else "each a whole sheep"))
    return 1 if failed else 0


CHECKS = {"regenerate_identical": regenerate_identical, "whole_sheep": whole_sheep}


if __name__ == "__main__":
    if len(sys.argv) != 2 or sys.argv[1] not in CHECKS:
        sys.exit("usage: check_icons.py %s" % "|".join(CHECKS))
    sys.exit(CHECKS[sys.argv[1]]())
