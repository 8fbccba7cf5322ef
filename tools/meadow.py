"""grass.jpg: the meadow the herd stands on.

A mid-dark, not too busy green so that white sheep with dark outlines stand
out; texture comes from a few thousand short blades over soft light and
shade, with a sprinkle of small yellow and violet flowers (no white ones, to
keep the sheep the only white things on the field).
"""

import numpy as np
from PIL import Image, ImageDraw

W, H = 320, 240


def _smooth_noise(rng, w, h, cell):
    """Value noise: a coarse random grid enlarged with bicubic filtering."""
    gw, gh = w // cell + 3, h // cell + 3
    grid = rng.random((gh, gw)).astype(np.float32)
    im = Image.fromarray(grid, "F").resize((gw * cell, gh * cell), Image.BICUBIC)
    return np.asarray(im)[cell:cell + h, cell:cell + w]


def make_grass(seed=1):
    rng = np.random.default_rng(seed)
    light = 0.6 * _smooth_noise(rng, W, H, 64) + 0.4 * _smooth_noise(rng, W, H, 24)
    light = (light - light.min()) / (light.max() - light.min())

    base = np.array((66, 122, 46), np.float64)
    hi = np.array((92, 150, 58), np.float64)
    img = base + (hi - base) * light[..., None]
    img += rng.normal(0.0, 4.0, (H, W, 1))
    im = Image.fromarray(np.clip(img, 0, 255).astype(np.uint8), "RGB")
    draw = ImageDraw.Draw(im)

    # blades: short strokes leaning a little, darker ones first, lit tips last
    palettes = [((44, 92, 32), (54, 104, 36)), ((78, 138, 50), (96, 160, 62)),
                ((112, 176, 70), (130, 190, 84))]
    counts = (2600, 2200, 700)
    for (dark, bright), count in zip(palettes, counts):
        xs = rng.integers(-2, W + 2, count)
        ys = rng.integers(0, H + 6, count)
        lens = rng.integers(3, 8, count)
        leans = rng.integers(-2, 3, count)
        picks = rng.random(count)
        for x, y, n, lean, p in zip(xs, ys, lens, leans, picks):
            colour = dark if p < 0.5 else bright
            draw.line([(int(x), int(y)), (int(x + lean), int(y - n))], fill=colour, width=1)

    # flowers: a pixel cross with a centre, scattered thinly
    for kind, count in (("yellow", 38), ("violet", 18)):
        petal = (236, 206, 62) if kind == "yellow" else (176, 130, 206)
        centre = (196, 120, 30) if kind == "yellow" else (236, 214, 120)
        for _ in range(count):
            x = int(rng.integers(3, W - 3))
            y = int(rng.integers(3, H - 3))
            for dx, dy in ((-1, 0), (1, 0), (0, -1), (0, 1)):
                draw.point((x + dx, y + dy), fill=petal)
            draw.point((x, y), fill=centre)
            draw.point((x, y + 2), fill=(54, 104, 36))

    return np.asarray(im).copy()
