"""The sheep sprite sheets: grazing, galloping and falling asleep.

Every frame is drawn at 1:1 from a few geometric parts (ellipses, capsules,
discs) with hard edges.  The background is the colour key, and nothing is ever
blended into it: an edge pixel mixed with the key would survive the key test
and show as a brown fringe on the grass.  Each part is painted over a one-pixel
dark rim of itself, which gives the outline and keeps overlapping sheep apart.
"""

import math

import numpy as np

from pixels import SHEEP_KEY

FRAME_W, FRAME_H = 64, 48
EATING_FRAMES, RUNNING_FRAMES, SLEEPING_FRAMES = 15, 9, 7

# Where the game starts a sleeping sheep's "z" particles, from the frame's
# top-left corner; the resting head is put here.
ZZZ_ORIGIN = (54, 30)

OUTLINE = (30, 26, 30)
WOOL = (248, 246, 238)
WOOL_SHADE = (214, 210, 200)
WOOL_DEEP = (184, 180, 172)
FACE = (64, 58, 62)
MUZZLE = (92, 84, 88)
NOSTRIL = (22, 20, 22)
NOSE = (56, 48, 52)
EAR_INNER = (196, 136, 140)
EYE_WHITE = (236, 236, 230)
EYE_SHUT = (170, 164, 168)
LEG = (62, 56, 60)
LEG_FAR = (44, 40, 44)
HOOF = (24, 22, 24)
GRASS = (92, 164, 58)

# Lowest centre line of a hoof: with the leg's radius and the outline the
# drawing ends on row 46, leaving the frame's bottom row to the key.
FOOT_Y = 44.8
GRASS_DARK = (58, 116, 40)


class Canvas:
    def __init__(self):
        self.img = np.empty((FRAME_H, FRAME_W, 3), np.uint8)
        self.img[:] = SHEEP_KEY
        yy, xx = np.mgrid[0:FRAME_H, 0:FRAME_W]
        self.x = xx + 0.5
        self.y = yy + 0.5

    def paint(self, mask, colour, outline=True):
        if outline:
            rim = _dilate(mask)
            self.img[rim] = OUTLINE
        self.img[mask] = colour

    def dot(self, x, y, colour):
        xi, yi = int(math.floor(x)), int(math.floor(y))
        if 0 <= xi < FRAME_W and 0 <= yi < FRAME_H:
            self.img[yi, xi] = colour

    # -- shapes, as boolean masks over the frame --

    def ellipse(self, cx, cy, rx, ry, angle=0.0):
        c, s = math.cos(math.radians(angle)), math.sin(math.radians(angle))
        dx, dy = self.x - cx, self.y - cy
        u = (dx * c + dy * s) / rx
        v = (-dx * s + dy * c) / ry
        return u * u + v * v <= 1.0

    def disc(self, cx, cy, r):
        return (self.x - cx) ** 2 + (self.y - cy) ** 2 <= r * r

    def capsule(self, x0, y0, x1, y1, r):
        dx, dy = x1 - x0, y1 - y0
        n = dx * dx + dy * dy or 1e-9
        t = np.clip(((self.x - x0) * dx + (self.y - y0) * dy) / n, 0.0, 1.0)
        px, py = x0 + t * dx, y0 + t * dy
        return (self.x - px) ** 2 + (self.y - py) ** 2 <= r * r


def _dilate(mask):
    out = mask.copy()
    out[1:, :] |= mask[:-1, :]
    out[:-1, :] |= mask[1:, :]
    out[:, 1:] |= mask[:, :-1]
    out[:, :-1] |= mask[:, 1:]
    return out


def _rot(x, y, angle):
    c, s = math.cos(math.radians(angle)), math.sin(math.radians(angle))
    return x * c - y * s, x * s + y * c


def _lerp(a, b, t):
    return a + (b - a) * t


def _ease(t):
    return 0.5 - 0.5 * math.cos(math.pi * max(0.0, min(1.0, t)))


# ---------------------------------------------------------------- the parts

def _wool(cv, cx, cy, rx, ry, tilt, extra=None, belly_flat=True):
    """A fleece: an ellipse with a scalloped rim and curls drawn on it."""
    mask = cv.ellipse(cx, cy, rx, ry, tilt)
    n = 14
    for k in range(n):
        a = 2 * math.pi * (k + 0.5) / n
        ex, ey = rx * math.cos(a), ry * math.sin(a)
        if belly_flat and ey > 0.6 * ry:
            continue  # the belly stays smooth; bumps there read as legs
        bx, by = _rot(ex * 0.93, ey * 0.93, tilt)
        mask |= cv.disc(cx + bx, cy + by, 3.4)
    if extra is not None:
        mask |= extra
    cv.paint(mask, WOOL)

    # Underside in shadow, then loose curls: enough texture to read as
    # fleece while staying bright against the grass.
    c, s = math.cos(math.radians(tilt)), math.sin(math.radians(tilt))
    v = (-(cv.x - cx) * s + (cv.y - cy) * c) / ry
    cv.img[mask & (v > 0.55)] = WOOL_SHADE
    cv.img[mask & (v > 0.85)] = WOOL_DEEP
    for gy in (-0.45, 0.05, 0.5):
        row = int(round((gy + 0.45) * 2))
        for gx in np.arange(-0.75 + 0.18 * (row % 2), 0.8, 0.36):
            lx, ly = gx * rx, gy * ry
            if (lx / rx) ** 2 + (ly / ry) ** 2 > 0.62:
                continue
            px, py = _rot(lx, ly, tilt)
            px, py = cx + px, cy + py
            d2 = (cv.x - px) ** 2 + (cv.y - py) ** 2
            ring = (d2 >= 1.4 ** 2) & (d2 <= 2.3 ** 2) & (cv.y > py + 0.2) & (cv.x < px + 1.5)
            cv.img[mask & ring] = WOOL_SHADE
    return mask


def _leg(cv, hx, hy, a1, a2, length, colour, upper=7.0, radius=1.45):
    """A two-segment leg from the hip; angles in degrees from straight down,
    positive swinging the foot forward (to the right)."""
    kx = hx + upper * math.sin(math.radians(a1))
    ky = hy + upper * math.cos(math.radians(a1))
    lower = length - upper
    dx, dy = math.sin(math.radians(a1 + a2)), math.cos(math.radians(a1 + a2))
    if dy > 0 and ky + lower * dy > FOOT_Y:
        # a lowered body would push the hoof through the ground (and out of
        # the frame): the foot stays on the ground instead
        lower = max(0.0, (FOOT_Y - ky) / dy)
    fx, fy = kx + lower * dx, ky + lower * dy
    mask = cv.capsule(hx, hy, kx, ky, radius + 0.3) | cv.capsule(kx, ky, fx, fy, radius)
    cv.paint(mask, colour)
    # hoof: the last two pixels of the foot
    ux, uy = fx - kx, fy - ky
    n = math.hypot(ux, uy) or 1.0
    hxo, hyo = fx - 2.0 * ux / n, fy - 2.0 * uy / n
    hoof = cv.capsule(hxo, hyo, fx, fy, radius) & mask
    cv.img[hoof] = HOOF


def _head(cv, hx, hy, angle, eye="open", jaw=0.0, ear=0.0, sprig=0.0):
    """Head centred at (hx, hy); angle tilts the nose down from horizontal."""
    def at(lx, ly):
        px, py = _rot(lx, ly, angle)
        return hx + px, hy + py

    # far ear, mostly hidden behind the head
    ex, ey = at(-3.0, -2.6)
    ea = angle + 200 - ear
    cv.paint(cv.ellipse(ex + 2.2 * math.cos(math.radians(ea)),
                         ey + 2.2 * math.sin(math.radians(ea)), 3.0, 1.4, ea), LEG_FAR)

    head = cv.ellipse(hx, hy, 7.0, 4.5, angle)
    # the jaw drops a little when chewing
    jx, jy = at(2.6, 1.6 + jaw)
    head |= cv.ellipse(jx, jy, 3.6, 2.4, angle)
    cv.paint(head, FACE)
    mx, my = at(4.8, 0.8 + 0.5 * jaw)
    cv.img[head & cv.ellipse(mx, my, 2.6, 2.6, angle)] = MUZZLE
    cv.dot(*at(6.0, -0.2), NOSE)
    if jaw > 0.5:
        cv.dot(*at(4.6, 2.2), NOSTRIL)

    if sprig > 0:
        # a few blades of grass hanging from the mouth while chewing
        sx, sy = at(4.6, 2.4)
        for dx, dy, col in ((1, 1, GRASS), (2, 2, GRASS_DARK), (1, 2, GRASS),
                            (3, 3, GRASS), (2, 3, GRASS_DARK), (0, 2, GRASS_DARK),
                            (1, 3, GRASS), (3, 4, GRASS_DARK)):
            if dy <= 1 + 3 * sprig:
                cv.dot(sx + dx, sy + dy, col)

    # topknot of wool on the crown, behind the eye
    cv.paint(cv.disc(*at(-4.4, -3.4), 2.9) | cv.disc(*at(-6.0, -0.8), 2.6), WOOL)
    cv.dot(*at(-4.2, -2.6), WOOL_SHADE)

    # near ear, sticking out sideways and a little back
    ex, ey = at(-4.0, -1.0)
    ea = angle + 160 - ear
    ecx = ex + 3.0 * math.cos(math.radians(ea))
    ecy = ey + 3.0 * math.sin(math.radians(ea))
    ear_mask = cv.ellipse(ecx, ecy, 3.4, 1.5, ea)
    cv.paint(ear_mask, FACE)
    cv.img[ear_mask & cv.ellipse(ecx, ecy, 2.0, 0.6, ea)] = EAR_INNER

    # eye: a white dot with the pupil in front, or a light lid line when shut
    ex, ey = at(0.6, -1.6)
    ex, ey = int(math.floor(ex)), int(math.floor(ey))
    if eye == "open":
        cv.dot(ex, ey, EYE_WHITE)
        cv.dot(ex + 1, ey, NOSTRIL)
        cv.dot(ex, ey + 1, EYE_WHITE)
        cv.dot(ex + 1, ey + 1, NOSTRIL)
    elif eye == "half":
        cv.dot(ex, ey + 1, EYE_WHITE)
        cv.dot(ex + 1, ey + 1, NOSTRIL)
        cv.dot(ex, ey, EYE_SHUT)
        cv.dot(ex + 1, ey, EYE_SHUT)
    else:
        cv.dot(ex - 1, ey, EYE_SHUT)
        cv.dot(ex, ey + 1, EYE_SHUT)
        cv.dot(ex + 1, ey + 1, EYE_SHUT)
        cv.dot(ex + 2, ey, EYE_SHUT)


def _tail(cv, bx, by, angle):
    px, py = _rot(-3.0, 0.0, angle)
    cv.paint(cv.ellipse(bx + px, by + py, 3.2, 2.4, angle), WOOL)
    cv.dot(bx + px - 1, by + py + 1, WOOL_SHADE)


def draw_sheep(p):
    """One frame from a pose dictionary (see the *_poses functions)."""
    cv = Canvas()
    cx, cy, rx, ry, tilt = p["cx"], p["cy"], 17.0, p.get("ry", 10.0), p.get("tilt", 0.0)

    def body_pt(lx, ly):
        px, py = _rot(lx, ly, tilt)
        return cx + px, cy + py

    legs = p["legs"]  # (hip_lx, hip_ly, a1, a2, length, near)
    for near in (False, True):
        for hlx, hly, a1, a2, length in [leg[:5] for leg in legs if leg[5] == near]:
            hx, hy = body_pt(hlx, hly)
            _leg(cv, hx, hy, a1, a2, length, LEG if near else LEG_FAR)

    tx, ty = body_pt(-rx + 1.0, -3.0)
    _tail(cv, tx, ty, p.get("tail", 20.0))

    # neck: a thick wool capsule from the shoulders to behind the head,
    # painted together with the body so there is no seam between them
    hx, hy, ha = p["hx"], p["hy"], p["ha"]
    nbx, nby = hx + _rot(-4.0, -0.5, ha)[0], hy + _rot(-4.0, -0.5, ha)[1]
    sx, sy = body_pt(rx - 6.0, -3.0)
    neck = cv.capsule(sx, sy, nbx, nby, 4.6)
    _wool(cv, cx, cy, rx, ry, tilt, extra=neck)

    _head(cv, hx, hy, ha, p.get("eye", "open"), p.get("jaw", 0.0), p.get("ear", 0.0),
          p.get("sprig", 0.0))
    return cv.img


# ---------------------------------------------------------------- the poses

LEG_LEN = 14.8  # hip to hoof centre, standing; the hoof ends at row 45
HIP = 6.0       # hips sit inside the fleece so the wool hides the tops

# Legs as (hip x from body centre, hip y, near?).  The far legs stand a bit
# further right and higher up, so all four read as separate legs.
BACK_NEAR, BACK_FAR = (-12.0, HIP, True), (-7.0, HIP - 1.0, False)
FORE_NEAR, FORE_FAR = (9.0, HIP, True), (14.0, HIP - 1.0, False)


def _legs(angles):
    """angles: {leg: (a1, a2)} for the four legs -> pose leg list."""
    out = []
    for leg in (BACK_FAR, FORE_FAR, BACK_NEAR, FORE_NEAR):
        a1, a2 = angles[leg]
        out.append((leg[0], leg[1], a1, a2, LEG_LEN, leg[2]))
    return out


def _standing_legs(spread=0.0):
    return _legs({BACK_NEAR: (-spread * 0.5, 0.0), BACK_FAR: (-spread, 0.0),
                  FORE_NEAR: (spread * 0.5, 0.0), FORE_FAR: (spread, 0.0)})


def eating_poses():
    # The head goes down (frames 1-3), nibbles at the grass (4-9), comes up
    # (10-12) and chews with a sprig in the mouth (12-14, 0); frame 14 leads
    # straight back into frame 0.
    down = [0.0, 0.12, 0.45, 0.85, 1.0, 0.96, 1.0, 0.96, 1.0, 0.96, 0.8, 0.45, 0.12, 0.0, 0.0]
    jaw = [1, 0, 0, 0, 0, 1, 0, 1, 0, 1, 0, 0, 0, 1, 0]
    ear = [0, 0, 0, 0, 0, 0, -50, -75, -30, 0, 0, 0, 0, 0, 0]
    tail = [20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 45, 70, 40]
    sprig = [0.4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.3, 1.0, 0.9, 0.7]
    poses = []
    for f in range(EATING_FRAMES):
        t = down[f]
        poses.append(dict(
            cx=27.0 - 1.0 * t, cy=24.0 + 1.0 * t,
            hx=_lerp(50.5, 52.0, t), hy=_lerp(15.5, 38.6, t), ha=_lerp(28.0, 74.0, t),
            legs=_standing_legs(spread=4.0 * t),
            jaw=jaw[f], ear=ear[f], tail=tail[f], sprig=sprig[f],
            eye="half" if t > 0.9 and f in (5, 7) else "open"))
    return poses


def running_poses():
    # A bounding gallop between two poses: stretched out in flight (frame 0),
    # fore legs reaching and hind legs kicked back, and gathered (frame 4-5)
    # with all four legs folded under the belly.  The far legs trail a little.
    stretched = {"fore": (48.0, -8.0), "hind": (-50.0, 12.0)}
    gathered = {"fore": (-18.0, -85.0), "hind": (38.0, -75.0)}
    poses = []
    for f in range(RUNNING_FRAMES):
        ph = f / RUNNING_FRAMES
        angles = {}
        for leg, lag in ((BACK_NEAR, 0.0), (BACK_FAR, 0.06), (FORE_NEAR, 0.0), (FORE_FAR, 0.06)):
            g = 0.5 - 0.5 * math.cos(2 * math.pi * (ph - lag))
            part = "fore" if leg in (FORE_NEAR, FORE_FAR) else "hind"
            (s1, s2), (g1, g2) = stretched[part], gathered[part]
            angles[leg] = (_lerp(s1, g1, g), _lerp(s2, g2, g))
        w = 2 * math.pi * ph
        cy = 22.5 + 1.5 * (0.5 - 0.5 * math.cos(w))
        poses.append(dict(
            cx=28.0, cy=cy, tilt=-4.0 * math.sin(w),
            hx=51.0 + 0.8 * math.cos(w), hy=cy - 7.0 + 1.0 * math.sin(w),
            ha=16.0 + 6.0 * math.sin(w), ear=-18.0,
            tail=-15.0 + 20.0 * math.cos(w), legs=_legs(angles)))
    return poses


def sleeping_poses():
    # From standing to lying down with the eyes shut.  The head droops
    # first, then the legs fold and the body settles; frame 6 is the rest
    # pose with the head at ZZZ_ORIGIN.
    eyes = ["open", "open", "half", "half", "closed", "closed", "closed"]
    poses = []
    for f in range(SLEEPING_FRAMES):
        t = f / (SLEEPING_FRAMES - 1)
        down = _ease(min(1.0, t * 1.1))
        droop = _ease(min(1.0, t * 2.0))
        nod = _ease(t)          # the head keeps sinking until the last frame
        fold = {BACK_NEAR: (95.0, -175.0), BACK_FAR: (95.0, -175.0),
                FORE_NEAR: (95.0, -170.0), FORE_FAR: (95.0, -170.0)}
        angles = {leg: (a1 * down, a2 * down) for leg, (a1, a2) in fold.items()}
        poses.append(dict(
            cx=27.0 - 1.0 * down, cy=_lerp(24.0, 34.5, down),
            hx=_lerp(50.5, ZZZ_ORIGIN[0] - 2.0, down),
            hy=_lerp(15.5, ZZZ_ORIGIN[1] + 1.0, down) + 2.0 * droop * (1 - down),
            ha=_lerp(28.0, 40.0, nod), ear=-12.0 * droop,
            tail=_lerp(20.0, 0.0, down), eye=eyes[f], legs=_legs(angles)))
    return poses


def sheet(poses):
    frames = [draw_sheep(p) for p in poses]
    return np.concatenate(frames, axis=1)


def all_sheets():
    return {
        "eating.bmp": sheet(eating_poses()),
        "running.bmp": sheet(running_poses()),
        "sleeping.bmp": sheet(sleeping_poses()),
    }
