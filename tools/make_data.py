#!/usr/bin/python3
"""Write every picture and sound of Meadow into a folder (default: data/).

    /usr/bin/python3 tools/make_data.py [OUT_DIR] [--contact-sheet SHEET.png]

The output is byte-for-byte the same on every run, so the committed data/
can be checked against a fresh run.  The contact sheet shows every picture
enlarged, read back from the written files and passed through the 16-bit
conversion and colour keys the game uses, transparent pixels on a
checkerboard, plus a mock-up of the herd on the meadow.
"""

import argparse
import os
import sys

import numpy as np
from PIL import Image, ImageDraw, ImageFont

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import bleats  # noqa: E402
import glyphs  # noqa: E402
import meadow  # noqa: E402
import screens  # noqa: E402
import sheep  # noqa: E402
import zzz  # noqa: E402
from pixels import (BLACK_KEY, FONT, SHEEP_KEY, ZZZ_KEY, keyed565, load_rgb,  # noqa: E402
                    save_bmp, save_jpeg, through565)

FILES = ("grass.jpg", "penalty.jpg", "instructions.bmp", "credits.bmp", "Vemor.bmp",
         "vera.bmp", "vera.dat", "eating.bmp", "running.bmp", "sleeping.bmp", "zzz.bmp",
         "bleat3.wav", "bleat4.wav", "bleat5.wav")

GRASS_QUALITY = 92


def generate(out):
    os.makedirs(out, exist_ok=True)
    path = lambda name: os.path.join(out, name)  # noqa: E731

    sheets = sheep.all_sheets()
    for name, arr in sheets.items():
        save_bmp(arr, path(name))
    z = zzz.make_zzz()
    save_bmp(z, path("zzz.bmp"))

    grass = meadow.make_grass()
    Image.fromarray(grass, "RGB").save(path("grass.jpg"), format="JPEG",
                                       quality=GRASS_QUALITY, subsampling=0, optimize=False)
    save_jpeg(screens.penalty_picture(), path("penalty.jpg"))

    save_bmp(screens.make_instructions(grass, sheets), path("instructions.bmp"))
    save_bmp(screens.make_credits(grass, sheets), path("credits.bmp"))
    save_bmp(screens.make_score_backdrop(sheets, z), path("Vemor.bmp"))

    sheet, widths = glyphs.make_font()
    save_bmp(sheet, path("vera.bmp"))
    with open(path("vera.dat"), "wb") as f:
        f.write(widths)

    for name, data in bleats.make_bleats().items():
        with open(path(name), "wb") as f:
            f.write(data)


# ---------------------------------------------------------------- contact sheet

BG = (40, 40, 44)


def _checker(h, w, dark, cell=8):
    yy, xx = np.mgrid[0:h, 0:w]
    on = ((yy // cell) + (xx // cell)) % 2 == 0
    out = np.empty((h, w, 3), np.uint8)
    out[on] = (70, 70, 76) if dark else (200, 200, 200)
    out[~on] = (48, 48, 52) if dark else (150, 150, 150)
    return out


def _as_game(rgb, key, dark=False):
    """A picture as it looks on the 16-bit screen, keyed pixels on a checkerboard
    (a dark one for light art like the glyphs)."""
    shown = through565(rgb)
    if key is not None:
        holes = keyed565(rgb, key)
        shown[holes] = _checker(*rgb.shape[:2], dark)[holes]
    return shown


def _blit(dst, src, x, y, key=None, alpha=255):
    """Draw a picture on a 320x240 mock screen the way SDL would."""
    h, w = src.shape[:2]
    x0, y0 = max(0, x), max(0, y)
    x1, y1 = min(dst.shape[1], x + w), min(dst.shape[0], y + h)
    if x1 <= x0 or y1 <= y0:
        return
    s = src[y0 - y:y1 - y, x0 - x:x1 - x]
    d = dst[y0:y1, x0:x1]
    show = np.ones(s.shape[:2], bool) if key is None else ~keyed565(s, key)
    mix = (through565(s).astype(np.int32) * alpha + d.astype(np.int32) * (255 - alpha)) // 255
    d[show] = mix[show]


def _bitmap_text(dst, font_sheet, widths, x, y, text):
    for ch in text.encode("latin-1"):
        cell = font_sheet[ch & 0xF0:(ch & 0xF0) + 16, (ch & 15) * 16:(ch & 15) * 16 + 16]
        _blit(dst, cell, x, y, key=BLACK_KEY)
        x += widths[ch]


def _herd_scene(d, frames, z, penalty=None):
    screen = through565(d["grass.jpg"])
    eat, run, sleep = frames["eating.bmp"], frames["running.bmp"], frames["sleeping.bmp"]
    xs = [6, 2, 10, 0, 8, 4, 12, 1, 7, 3, 9]
    for row, x in enumerate(xs):
        y = row * 18
        if row == 4:
            _blit(screen, run[(row * 2) % len(run)], 150, y, key=SHEEP_KEY)
        elif row == 7:
            _blit(screen, sleep[-1], x, y, key=SHEEP_KEY)
            for k in range(3):
                _blit(screen, z[(k * 5) % len(z)], x + 54 + 4 * k, y + 30 - 14 * k,
                      key=ZZZ_KEY, alpha=190)
        else:
            _blit(screen, eat[(row * 4) % len(eat)], x, y, key=SHEEP_KEY)
    if penalty is not None:
        _blit(screen, penalty, 60, 40, key=BLACK_KEY)
    return screen


def _frames(arr, n):
    w = arr.shape[1] // n
    return [arr[:, i * w:(i + 1) * w] for i in range(n)]


def contact_sheet(out, png):
    d = {name: load_rgb(os.path.join(out, name)) for name in FILES
         if name.endswith((".bmp", ".jpg"))}
    with open(os.path.join(out, "vera.dat"), "rb") as f:
        widths = f.read()
    frames = {"eating.bmp": _frames(d["eating.bmp"], sheep.EATING_FRAMES),
              "running.bmp": _frames(d["running.bmp"], sheep.RUNNING_FRAMES),
              "sleeping.bmp": _frames(d["sleeping.bmp"], sheep.SLEEPING_FRAMES)}
    zf = _frames(d["zzz.bmp"], zzz.FRAMES)

    width = 1320
    label_font = ImageFont.truetype(FONT, 14)
    blocks = []  # (label, image)

    def grid(images, scale, per_row, label):
        tiles = [np.kron(im, np.ones((scale, scale, 1), np.uint8)) for im in images]
        th, tw = tiles[0].shape[:2]
        rows = (len(tiles) + per_row - 1) // per_row
        g = np.empty((rows * (th + 6), per_row * (tw + 6), 3), np.uint8)
        g[:] = BG
        for i, t in enumerate(tiles):
            r, c = divmod(i, per_row)
            g[r * (th + 6):r * (th + 6) + th, c * (tw + 6):c * (tw + 6) + tw] = t
        blocks.append((label, g))

    for name, n in (("eating.bmp", 15), ("running.bmp", 9), ("sleeping.bmp", 7)):
        grid([_as_game(f, SHEEP_KEY) for f in frames[name]], 4, 5,
             "%s  %d frames of %dx%d, x4" % (name, n, frames[name][0].shape[1],
                                            frames[name][0].shape[0]))
    grid([_as_game(f, ZZZ_KEY) for f in zf], 5, 15, "zzz.bmp  15 frames, x5")
    grid([_as_game(d["vera.bmp"], BLACK_KEY, dark=True)], 2, 1, "vera.bmp, x2")
    grid([_as_game(d["penalty.jpg"], BLACK_KEY)], 2, 1, "penalty.jpg as keyed, x2")

    score = through565(d["Vemor.bmp"])
    lines = ["1. 312 milliseconds", "2. 287 milliseconds", "3. 999 milliseconds",
             "4. 405 milliseconds", "5. 750 milliseconds"]
    for i, line in enumerate(lines):
        _bitmap_text(score, d["vera.bmp"], widths, 90, 50 + 18 * i, line)
    _bitmap_text(score, d["vera.bmp"], widths, 42, 144, "AVERAGE: 472 milliseconds")
    grid([through565(d["instructions.bmp"]), through565(d["credits.bmp"])], 2, 2,
         "instructions.bmp, credits.bmp, x2")
    grid([score, through565(d["grass.jpg"])], 2, 2,
         "Vemor.bmp with sample scores in the bitmap font, grass.jpg, x2")
    grid([_herd_scene(d, frames, zf), _herd_scene(d, frames, zf, d["penalty.jpg"])], 2, 2,
         "mock-up: the herd, a runner, a sleeper with zzz at alpha 190; then the false start")

    height = sum(g.shape[0] + 28 for _, g in blocks) + 10
    sheet = Image.new("RGB", (width, height), BG)
    draw = ImageDraw.Draw(sheet)
    y = 6
    for label, g in blocks:
        draw.text((8, y), label, font=label_font, fill=(230, 230, 230))
        y += 22
        sheet.paste(Image.fromarray(g[:, :width - 8]), (8, y))
        y += g.shape[0] + 6
    sheet.save(png)


def main(argv=None):
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("out", nargs="?", default=os.path.join(here, "..", "data"),
                    help="folder to write the data files into (default: data/)")
    ap.add_argument("--contact-sheet", metavar="PNG",
                    help="also write a PNG overview of every picture")
    args = ap.parse_args(argv)
    generate(args.out)
    if args.contact_sheet:
        contact_sheet(args.out, args.contact_sheet)


if __name__ == "__main__":
    main()
