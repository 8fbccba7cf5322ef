"""Full-screen pictures (instructions, credits, score backdrop) and the
false-start sign."""

import numpy as np
from PIL import Image, ImageDraw, ImageFont

from pixels import FONT, FONT_BOLD, SHEEP_KEY

W, H = 320, 240

TEXT = (244, 240, 226)
DIM = (188, 204, 178)
KEYCAP = (255, 214, 90)


def _font(size, bold=False):
    return ImageFont.truetype(FONT_BOLD if bold else FONT, size)


def _rich(draw, y, parts, size, centre_x=W // 2, x=None):
    """Draw one line made of (text, style) parts; style is "n" (plain),
    "b" (bold) or "k" (a key or button name, bold and highlighted)."""
    fonts = {"n": _font(size), "b": _font(size, True), "k": _font(size, True)}
    colours = {"n": TEXT, "b": TEXT, "k": KEYCAP}
    width = sum(fonts[s].getlength(t) for t, s in parts)
    pen = centre_x - width / 2 if x is None else x
    for text, style in parts:
        draw.text((round(pen), y), text, font=fonts[style], fill=colours[style])
        pen += fonts[style].getlength(text)


def _paste_sprite(img, frame, x, y, key=SHEEP_KEY):
    """Copy a keyed sprite frame onto a picture, as the game would blit it."""
    h, w = frame.shape[:2]
    region = img[y:y + h, x:x + w]
    opaque = ~np.all(frame == np.array(key, np.uint8), axis=-1)
    region[opaque] = frame[opaque]


def _backdrop(grass, shade):
    """The meadow, darkened, with a soft vertical fall-off to the top."""
    g = grass.astype(np.float64) * shade
    ramp = np.linspace(0.55, 1.0, H)[:, None, None]
    return g * ramp


def _panel(img, box, fill, border):
    im = Image.fromarray(np.clip(img, 0, 255).astype(np.uint8), "RGB")
    d = ImageDraw.Draw(im)
    d.rounded_rectangle(box, radius=10, fill=fill, outline=border, width=2)
    return im


def make_instructions(grass, sheets):
    im = _panel(_backdrop(grass, 0.55), (8, 6, 311, 233), (22, 40, 30), (120, 170, 100))
    d = ImageDraw.Draw(im)
    title = _font(30, True)
    d.text((W // 2, 26), "Meadow", font=title, fill=(255, 255, 255), anchor="mm")
    d.text((W // 2, 50), "a reaction-time game", font=_font(11), fill=DIM, anchor="mm")

    lines = [
        [("Watch the herd and wait.", "n")],
        [("One sheep will bolt: react at once!", "n")],
        [("Press ", "n"), ("SPACE", "k"), (" or a shoulder button ", "n"), ("L", "k"),
         (" / ", "n"), ("R", "k"), (".", "n")],
        [("Too soon is a ", "n"), ("false start", "b"), (": 999 ms.", "n")],
        [("A sheep that gets away: 750 ms.", "n")],
        [("Five trials make a series.", "n")],
        [("Quit with ", "n"), ("ESC", "k"), (", ", "n"), ("Q", "k"), (" or ", "n"),
         ("SELECT", "k"), (".", "n")],
    ]
    y = 66
    for parts in lines:
        _rich(d, y, parts, 12)
        y += 19
    d.text((W // 2, 214), "Press any key to start", font=_font(14, True), fill=KEYCAP, anchor="mm")

    img = np.asarray(im).copy()
    # a grazing sheep beside the title and a running one on the other side
    _paste_sprite(img, sheets["eating.bmp"][:, 64 * 5:64 * 6], 16, 10)
    _paste_sprite(img, sheets["running.bmp"][:, 0:64], 238, 10)
    return img


def make_credits(grass, sheets):
    im = _panel(_backdrop(grass, 0.55), (8, 6, 311, 233), (22, 40, 30), (120, 170, 100))
    d = ImageDraw.Draw(im)
    d.text((W // 2, 30), "Meadow", font=_font(30, True), fill=(255, 255, 255), anchor="mm")
    d.text((W // 2, 54), "a reaction-time game", font=_font(11), fill=DIM, anchor="mm")

    blocks = [
        ("Built on", ["SDL, SDL_mixer and SDL_image"]),
        ("Text rendered from", ["DejaVu Sans"]),
        ("Pictures and sounds", ["made by the game's own generator"]),
    ]
    y = 76
    for head, body in blocks:
        d.text((W // 2, y), head, font=_font(11), fill=DIM, anchor="ma")
        y += 15
        for line in body:
            d.text((W // 2, y), line, font=_font(13, True), fill=TEXT, anchor="ma")
            y += 17
        y += 8

    d.text((W // 2, 218), "DejaVu fonts: Bitstream Vera licence", font=_font(9), fill=DIM,
           anchor="ma")
    img = np.asarray(im).copy()
    _paste_sprite(img, sheets["sleeping.bmp"][:, 64 * 6:64 * 7], 128, 166)
    return img


def make_score_backdrop(sheets, zzz):
    """The score screen: a dusk sky over a dark meadow.  The game writes its
    lines in the light bitmap font at x 90, y 50-138 and the average at
    (42, 144), so that area is a calm dark panel."""
    y = np.linspace(0.0, 1.0, H)[:, None, None]
    top = np.array((16, 20, 52), np.float64)
    low = np.array((58, 44, 86), np.float64)
    img = top + (low - top) * y
    img = np.broadcast_to(img, (H, W, 3)).copy()

    rng = np.random.default_rng(7)
    for _ in range(60):
        sx, sy = int(rng.integers(0, W)), int(rng.integers(0, 150))
        b = int(rng.integers(120, 230))
        img[sy, sx] = (b, b, min(255, b + 20))

    im = Image.fromarray(img.astype(np.uint8), "RGB")
    d = ImageDraw.Draw(im)
    # rolling hills at the bottom
    hill = [(0, 196)] + [(x, 190 + int(8 * np.sin(x / 37.0) + 5 * np.sin(x / 13.0 + 1)))
                         for x in range(0, W + 1, 4)] + [(W, H), (0, H)]
    d.polygon(hill, fill=(26, 52, 34))
    d.text((W // 2, 24), "Your reactions", font=_font(22, True), fill=(255, 255, 255), anchor="mm")
    d.rounded_rectangle((30, 44, 290, 168), radius=8, fill=(12, 16, 34), outline=(92, 96, 150), width=1)
    img = np.asarray(im).copy()

    _paste_sprite(img, sheets["sleeping.bmp"][:, 64 * 6:64 * 7], 236, 180)
    _paste_sprite(img, zzz[:, 0:16], 236 + 58, 180 + 16, key=(255, 255, 255))
    _paste_sprite(img, sheets["eating.bmp"][:, 64 * 5:64 * 6], 14, 184)
    return img


# ---------------------------------------------------------------- penalty

PENALTY_W, PENALTY_H = 200, 160


def penalty_picture():
    """The false-start sign as drawn, before JPEG; black is transparent.

    Everything that is not background stays far from black, and the shapes
    have hard edges, so JPEG noise can only nudge the background by a step
    or two, which the 16-bit screen still shows as black."""
    im = Image.new("RGB", (PENALTY_W, PENALTY_H), (0, 0, 0))
    d = ImageDraw.Draw(im)
    # the post, then the board on it
    d.rectangle((92, 110, 107, 157), fill=(150, 108, 64))
    d.rectangle((96, 110, 99, 157), fill=(178, 134, 84))
    d.rounded_rectangle((4, 6, 195, 118), radius=14, fill=(250, 250, 244))
    d.rounded_rectangle((9, 11, 190, 113), radius=10, fill=(206, 32, 36))
    # AA text is fine here: it only blends white into red
    d.text((100, 40), "TOO EARLY!", font=_font(25, True), fill=(255, 255, 255), anchor="mm")
    d.text((100, 73), "FALSE START", font=_font(18, True), fill=(255, 230, 120), anchor="mm")
    d.text((100, 97), "999 ms", font=_font(14, True), fill=(255, 255, 255), anchor="mm")
    return np.asarray(im).copy()
