#!/usr/bin/env python3
"""Paints the textures of the game's models and grounds as PNG files.

Needs python3-numpy and python3-pil. Its output is committed below
data/resources, so a build needs neither; run it again after a change:

    tools/assets/texturegen.py data          (writes below data/resources)

Every picture is one function registered with @picture; the swatches of the
model atlases are painted by the painters named in atlas.py.
"""
import math
import os
import sys
import zlib

import numpy as np
from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import atlas  # noqa: E402

PICTURES = {}


def picture(path):
    """Registers a function that returns the picture written to resources/<path>."""
    def register(function):
        PICTURES[path] = function
        return function
    return register


# ---------------------------------------------------------------- noise

def value_noise(w, h, period_x, period_y, rng):
    """Smooth noise in 0..1 that tiles over the picture."""
    grid = rng.random((period_y, period_x))

    def axis(n, period):
        t = np.arange(n) * period / n
        i0 = np.floor(t).astype(int) % period
        f = t - np.floor(t)
        return i0, (i0 + 1) % period, f * f * (3 - 2 * f)

    x0, x1, sx = axis(w, period_x)
    y0, y1, sy = axis(h, period_y)
    top = grid[y0][:, x0] * (1 - sx) + grid[y0][:, x1] * sx
    bottom = grid[y1][:, x0] * (1 - sx) + grid[y1][:, x1] * sx
    return top * (1 - sy)[:, None] + bottom * sy[:, None]


def fbm(w, h, period, octaves, seed, persistence=0.5, stretch=(1, 1)):
    """Octaves of value noise, normalised to 0..1; stretch > 1 makes streaks along that axis."""
    rng = np.random.default_rng(seed)
    total = np.zeros((h, w))
    amplitude, norm = 1.0, 0.0
    for o in range(octaves):
        p = period * (2 ** o)
        px = max(1, int(p / stretch[0]))
        py = max(1, int(p / stretch[1]))
        total += amplitude * value_noise(w, h, px, py, rng)
        norm += amplitude
        amplitude *= persistence
    total /= norm
    lo, hi = total.min(), total.max()
    return (total - lo) / max(hi - lo, 1e-6)


def colour(rgb):
    return np.array(rgb[:3], dtype=float) / 255.0


def shade(base, amount):
    """The base colour times an (h, w) brightness field."""
    return np.clip(amount[..., None] * colour(base)[None, None, :], 0, 1)


def to_image(rgb, alpha=None):
    data = (np.clip(rgb, 0, 1) * 255 + 0.5).astype(np.uint8)
    if alpha is None:
        return Image.fromarray(data, "RGB")
    a = (np.clip(alpha, 0, 1) * 255 + 0.5).astype(np.uint8)
    return Image.fromarray(np.dstack([data, a]), "RGBA")


def seed_of(*values):
    """A seed that stays the same from run to run (Python's own hash of a string does not)."""
    return zlib.crc32("/".join(map(str, values)).encode())


def disc_mask(w, h, cx, cy, rx, ry, soft=1.0):
    y, x = np.mgrid[0:h, 0:w]
    d = np.sqrt(((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2)
    return np.clip((1 - d) * max(rx, ry) / soft, 0, 1)


# ---------------------------------------------------------------- swatch painters

def paint_flat(w, h, seed, rgb):
    return shade(rgb, 0.95 + 0.05 * fbm(w, h, 4, 3, seed))


def paint_cloth(w, h, seed, rgb):
    y, x = np.mgrid[0:h, 0:w]
    weave = 0.5 + 0.5 * np.sin(x * math.pi / 1.5) * np.sin(y * math.pi / 1.5)
    folds = fbm(w, h, 3, 4, seed, stretch=(1, 3))
    return shade(rgb, 0.78 + 0.14 * folds + 0.08 * weave)


def paint_skin(w, h, seed, rgb):
    return shade(rgb, 0.9 + 0.1 * fbm(w, h, 4, 4, seed))


def paint_face(w, h, seed, skin, eyes, goblin=False):
    """Texture of a head mapped around its vertical axis: u 0.5 looks forward, v runs from the top."""
    img = shade(skin, 0.9 + 0.1 * fbm(w, h, 4, 4, seed))
    y, x = np.mgrid[0:h, 0:w]
    u, v = x / w, y / h
    # Cheeks a little warmer.
    for cu in (0.41, 0.59):
        blush = disc_mask(w, h, cu * w, 0.62 * h, 0.06 * w, 0.06 * h, soft=6.0)
        img = img * (1 - 0.15 * blush[..., None]) + 0.15 * blush[..., None] * colour((220, 120, 110))
    er = 0.035 if not goblin else 0.05
    for eu in (0.44, 0.56):
        white = disc_mask(w, h, eu * w, 0.52 * h, er * 1.3 * w, er * h, soft=1.5)
        img = img * (1 - white[..., None]) + white[..., None] * colour((240, 236, 226) if not goblin else eyes)
        iris = disc_mask(w, h, eu * w, 0.52 * h, er * 0.6 * w, er * 0.8 * h, soft=1.0)
        img = img * (1 - iris[..., None]) + iris[..., None] * colour(eyes if not goblin else (20, 10, 10))
        brow = ((np.abs(u - eu) < er * 1.4) & (np.abs(v - (0.46 if not goblin else 0.44) - (u - eu) *
                                                       (0.4 if goblin else 0.0) * (1 if eu > 0.5 else -1)) < 0.012))
        img[brow] = img[brow] * 0.35
    mouth = (np.abs(u - 0.5) < (0.07 if goblin else 0.045)) & (np.abs(v - 0.7 + 8 * (u - 0.5) ** 2) < 0.01)
    img[mouth] = colour((110, 40, 40)) if not goblin else colour((40, 20, 10))
    if goblin:
        for tu in (0.47, 0.53):
            tooth = (np.abs(u - tu) < 0.008) & (v > 0.69) & (v < 0.74)
            img[tooth] = colour((240, 236, 210))
    return img


def paint_hair(w, h, seed, rgb):
    strands = fbm(w, h, 16, 3, seed, stretch=(1, 8))
    return shade(rgb, 0.7 + 0.45 * strands)


def paint_leather(w, h, seed, rgb):
    blotch = fbm(w, h, 4, 5, seed)
    creases = 1 - 0.3 * (np.abs(fbm(w, h, 6, 3, seed + 1) - 0.5) < 0.03)
    return shade(rgb, (0.8 + 0.25 * blotch) * creases)


def paint_metal(w, h, seed, rgb):
    brushed = fbm(w, h, 24, 3, seed, stretch=(8, 1))
    y = np.mgrid[0:h, 0:w][0] / h
    sheen = 0.9 + 0.2 * np.cos(y * math.pi * 2) ** 2
    return shade(rgb, (0.85 + 0.2 * brushed) * sheen)


def paint_gold(w, h, seed, rgb):
    return np.clip(paint_metal(w, h, seed, rgb) * 1.1, 0, 1)


def paint_chain(w, h, seed, rgb):
    y, x = np.mgrid[0:h, 0:w]
    ring = np.abs(np.hypot((x % 8) - 3.5, ((y + (x // 8) % 2 * 4) % 8) - 3.5) - 2.6) < 1.0
    img = shade(rgb, 0.45 + 0.1 * fbm(w, h, 8, 2, seed))
    img[ring] = colour(rgb) * 1.05
    return np.clip(img, 0, 1)


def paint_wood(w, h, seed, rgb):
    y, x = np.mgrid[0:h, 0:w]
    warp = fbm(w, h, 3, 3, seed, stretch=(1, 4))
    grain = 0.5 + 0.5 * np.sin((x / w) * 2 * math.pi * 6 + warp * 6)
    return shade(rgb, 0.78 + 0.16 * grain + 0.1 * fbm(w, h, 8, 2, seed + 3, stretch=(1, 6)))


def paint_planks(w, h, seed, rgb):
    img = paint_wood(w, h, seed, rgb)
    y, x = np.mgrid[0:h, 0:w]
    plank = w // 4
    seam = (x % plank) < 2
    img[seam] *= 0.45
    # Each plank a little lighter or darker.
    rng = np.random.default_rng(seed)
    for i in range(4):
        img[:, i * plank:(i + 1) * plank] *= 0.9 + 0.2 * rng.random()
    nails = np.zeros((h, w), bool)
    for i in range(4):
        for cy in (h * 0.12, h * 0.88):
            nails |= np.hypot(x - (i * plank + plank / 2), y - cy) < 1.8
    img[nails] = colour((60, 60, 64))
    return np.clip(img, 0, 1)


def paint_bark(w, h, seed, rgb):
    furrows = fbm(w, h, 6, 4, seed, stretch=(1, 6))
    grooves = np.clip((furrows - 0.35) * 3, 0, 1)
    return shade(rgb, 0.45 + 0.7 * grooves)


def paint_stone(w, h, seed, rgb):
    body = fbm(w, h, 4, 5, seed)
    cracks = np.abs(fbm(w, h, 3, 4, seed + 7) - 0.5) < 0.02
    speck = np.random.default_rng(seed).random((h, w)) > 0.97
    img = shade(rgb, 0.72 + 0.4 * body)
    img[cracks] *= 0.55
    img[speck] *= 1.2
    return np.clip(img, 0, 1)


def paint_foliage(w, h, seed, rgb):
    rng = np.random.default_rng(seed)
    img = shade(rgb, 0.45 + 0.15 * fbm(w, h, 4, 3, seed))
    y, x = np.mgrid[0:h, 0:w]
    base = colour(rgb)
    for _ in range(w * h // 40):
        cx, cy = rng.random() * w, rng.random() * h
        r = 2 + rng.random() * 3
        a = rng.random() * math.pi
        dx, dy = x - cx, y - cy
        dx = (dx + w / 2) % w - w / 2
        dy = (dy + h / 2) % h - h / 2
        along = dx * math.cos(a) + dy * math.sin(a)
        across = -dx * math.sin(a) + dy * math.cos(a)
        leaf = (along / r) ** 2 + (across / (r * 0.5)) ** 2 < 1
        img[leaf] = base * (0.7 + 0.6 * rng.random())
    return np.clip(img, 0, 1)


def paint_fur(w, h, seed, rgb):
    return shade(rgb, 0.7 + 0.4 * fbm(w, h, 16, 3, seed, stretch=(1, 6)))


def paint_glass(w, h, seed, rgb):
    y, x = np.mgrid[0:h, 0:w]
    u = x / w
    light = 0.65 + 0.5 * np.exp(-((u - 0.3) / 0.08) ** 2) + 0.1 * fbm(w, h, 4, 2, seed)
    return shade(rgb, light)


def paint_ceramic(w, h, seed, rgb):
    y = np.mgrid[0:h, 0:w][0]
    bands = 1 - 0.18 * ((y % 16) < 2)
    return shade(rgb, (0.88 + 0.12 * fbm(w, h, 4, 3, seed)) * bands)


def paint_ash(w, h, seed, rgb):
    img = shade(rgb, 0.6 + 0.6 * fbm(w, h, 6, 4, seed))
    embers = fbm(w, h, 8, 3, seed + 5) > 0.78
    img[embers] = colour((255, 120, 30))
    return img


def paint_logend(w, h, seed, rgb):
    y, x = np.mgrid[0:h, 0:w]
    r = np.hypot(x - w / 2, y - h / 2) + 2 * fbm(w, h, 4, 2, seed)
    rings = 0.8 + 0.2 * np.sin(r * 1.4)
    img = shade(rgb, rings)
    img[r > w * 0.46] = colour(rgb) * 0.45
    return img


def paint_stripes(w, h, seed, first, second):
    x = np.mgrid[0:h, 0:w][1]
    stripe = ((x // (w // 8)) % 2 == 0)
    img = np.where(stripe[..., None], colour(first)[None, None, :], colour(second)[None, None, :])
    return np.clip(img * (0.85 + 0.15 * fbm(w, h, 3, 4, seed, stretch=(1, 3)))[..., None], 0, 1)


PAINTERS = {
    "flat": paint_flat, "cloth": paint_cloth, "skin": paint_skin, "face": paint_face, "hair": paint_hair,
    "leather": paint_leather, "metal": paint_metal, "gold": paint_gold, "chain": paint_chain,
    "wood": paint_wood, "planks": paint_planks, "bark": paint_bark, "stone": paint_stone,
    "foliage": paint_foliage, "fur": paint_fur, "glass": paint_glass, "ceramic": paint_ceramic,
    "ash": paint_ash, "logend": paint_logend, "stripes": paint_stripes,
}


def paint_atlas(name):
    size, cells = atlas.ATLASES[name]
    img = np.zeros((size, size, 3))
    for swatch, (x, y, w, h, painter, args) in sorted(cells.items()):
        img[y:y + h, x:x + w] = PAINTERS[painter](w, h, seed_of(name, swatch), *args)
    return to_image(img)


def register_atlases():
    files = {"figures": "figures.png", "goblin": "goblin.png", "items": "items.png", "gimcrack": "gimcrack.png",
             "waldland": "waldland.png", "blaetter": "blaetter.png", "aisen": "aisen.png", "konzil": "konzil.png"}
    for name, file in files.items():
        picture("materials/textures/" + file)(lambda name=name: paint_atlas(name))


register_atlases()


# ---------------------------------------------------------------- grounds

def grass_field(size, seed, base, dark, light):
    """Tiling grass: patches of several greens, tufts and single blades."""
    coarse = fbm(size, size, 3, 3, seed)
    fine = fbm(size, size, 16, 3, seed + 1)
    t = np.clip(0.5 * coarse + 0.35 * fine, 0, 1)
    rng = np.random.default_rng(seed + 2)
    t = np.clip(t + 0.22 * (rng.random((size, size)) - 0.5), 0, 1)
    img = colour(dark)[None, None, :] * (1 - t[..., None]) + colour(light)[None, None, :] * t[..., None]
    # Blades: short strokes, lighter tips over darker roots, wrapping at the edges.
    for _ in range(size * size // 24):
        x, y = rng.integers(size), rng.integers(size)
        length = rng.integers(3, 7)
        lean = rng.choice((-1, 0, 1))
        shade_ = 0.75 + 0.6 * rng.random()
        for i in range(length):
            px, py = (x + (lean * i) // 3) % size, (y - i) % size
            img[py, px] = np.clip(colour(light) * shade_ * (0.7 + 0.3 * i / length), 0, 1)
    return img * (0.85 + 0.3 * colour(base).mean())


@picture("materials/textures/grass.png")
def grass():
    """Grass for 4 units of ground; the ground's program varies its shade over larger distances."""
    return to_image(grass_field(256, 11, (80, 130, 50), (52, 96, 34), (112, 150, 58)))


@picture("materials/textures/forest_floor.png")
def forest_floor():
    """Darker grass for 4 units of ground, with a few fallen leaves."""
    size = 256
    img = grass_field(size, 12, (60, 100, 40), (40, 70, 30), (92, 120, 50))
    rng = np.random.default_rng(13)
    y, x = np.mgrid[0:size, 0:size]
    half = size // 2
    for _ in range(60):
        cx, cy = rng.random() * size, rng.random() * size
        leaf = (((x - cx + half) % size - half) ** 2 + ((y - cy + half) % size - half) ** 2 * 2.5) < 5
        img[leaf] = colour((100 + rng.integers(40), 80 + rng.integers(30), 36))
    return to_image(img)


@picture("materials/textures/dirt.png")
def dirt():
    body = fbm(256, 256, 4, 5, 21)
    img = shade((132, 104, 72), 0.75 + 0.35 * body)
    rng = np.random.default_rng(22)
    y, x = np.mgrid[0:256, 0:256]
    for _ in range(220):
        cx, cy, r = rng.random() * 256, rng.random() * 256, 1 + rng.random() * 2.5
        pebble = (((x - cx + 128) % 256 - 128) ** 2 + ((y - cy + 128) % 256 - 128) ** 2) < r * r
        img[pebble] = colour((150, 140, 126)) * (0.7 + 0.5 * rng.random())
    ruts = fbm(256, 256, 2, 2, 23, stretch=(1, 4))
    return to_image(img * (0.9 + 0.15 * ruts)[..., None])


@picture("materials/textures/stone.png")
def cobbles():
    """Cobblestones: the cells of points on a jittered grid, tiling."""
    size, n = 256, 14
    rng = np.random.default_rng(31)
    points = []
    for j in range(n):
        for i in range(n):
            points.append(((i + 0.2 + 0.6 * rng.random()) * size / n, (j + 0.2 + 0.6 * rng.random()) * size / n))
    y, x = np.mgrid[0:size, 0:size].astype(float)
    first = np.full((size, size), 1e9)
    second = np.full((size, size), 1e9)
    index = np.zeros((size, size), int)
    for k, (px, py) in enumerate(points):
        for ox in (-size, 0, size):
            for oy in (-size, 0, size):
                d = np.hypot(x - px - ox, y - py - oy)
                closer = d < first
                second = np.where(closer, first, np.minimum(second, d))
                index = np.where(closer, k, index)
                first = np.minimum(first, d)
    edge = second - first
    tint = np.array([0.9 + 0.2 * rng.random() for _ in points])[index]
    img = shade((138, 132, 124), tint * (0.82 + 0.3 * fbm(size, size, 3, 3, 32)))
    mortar = edge < 1.6
    img[mortar] = colour((84, 78, 66))
    return to_image(img)


# The town's paths, in world units of its 64 x 64 map (x east, y south); the
# object group "town_templ" stands around them.
TOWN_PATHS = [
    # From the square out of the east gate.
    [(34, 32), (44, 31), (52, 32), (60, 32), (64, 32)],
    # To the shrine in the north-west, to the trader's stall in the north-east.
    [(30, 30), (27, 24), (25, 21)],
    [(34.5, 29), (36.5, 26.5), (36.5, 24.5)],
    # To the waypoint in the south-west and the well in the south.
    [(29, 34), (25, 39), (22, 42)],
    [(32, 35), (33, 42), (34, 48)],
]
TOWN_PLAZA = (32, 32, 4.5)


@picture("materials/textures/town_ground_mask.png")
def town_ground_mask():
    """Where the town's ground is a dirt path (red) or the cobbled square (green); 4 pixels a unit."""
    size, scale = 256, 4.0
    y, x = np.mgrid[0:size, 0:size].astype(float)
    wx, wy = (x + 0.5) / scale, (y + 0.5) / scale
    wobble = fbm(size, size, 8, 3, 51) - 0.5
    path = np.zeros((size, size))
    for line in TOWN_PATHS:
        for (x0, y0), (x1, y1) in zip(line, line[1:]):
            dx, dy = x1 - x0, y1 - y0
            t = np.clip(((wx - x0) * dx + (wy - y0) * dy) / (dx * dx + dy * dy), 0, 1)
            d = np.hypot(wx - x0 - t * dx, wy - y0 - t * dy)
            path = np.maximum(path, np.clip((1.5 + 0.8 * wobble - d) / 0.5, 0, 1))
    cx, cy, r = TOWN_PLAZA
    plaza = np.clip((r + 0.6 * wobble - np.hypot(wx - cx, wy - cy)) / 0.4, 0, 1)
    return to_image(np.dstack([path, plaza, np.zeros_like(path)]))


@picture("materials/textures/litter.png")
def litter():
    """A patch of fallen leaves under trees."""
    size = 128
    img = shade((70, 58, 34), 0.6 + 0.5 * fbm(size, size, 6, 4, 61))
    rng = np.random.default_rng(62)
    y, x = np.mgrid[0:size, 0:size]
    for _ in range(300):
        cx, cy = rng.random() * size, rng.random() * size
        leaf = ((x - cx) ** 2 + (y - cy) ** 2 * 2) < 4 + 4 * rng.random()
        img[leaf] = colour((80 + rng.integers(45), 58 + rng.integers(30), 28 + rng.integers(16)))
    moss = fbm(size, size, 4, 3, 63) > 0.6
    img[moss] = img[moss] * 0.5 + colour((50, 80, 36)) * 0.5
    # Toward the edge the leaves thin out into the grass colour of the forest floor.
    r = np.hypot(x - size / 2 + 0.5, y - size / 2 + 0.5) / (size / 2)
    edge = np.clip((r - 0.6) / 0.4, 0, 1)[..., None] * (0.6 + 0.4 * fbm(size, size, 8, 3, 64))[..., None]
    return to_image(img * (1 - edge) + colour((58, 84, 38)) * edge)


@picture("materials/textures/exit_glow.png")
def exit_glow():
    """A glowing ring on the ground, added to what lies below."""
    size = 128
    y, x = np.mgrid[0:size, 0:size]
    r = np.hypot(x - size / 2 + 0.5, y - size / 2 + 0.5) / (size / 2)
    ring = np.exp(-((r - 0.8) / 0.09) ** 2) + 0.35 * np.clip(1 - r, 0, 1) ** 2
    return to_image(np.dstack([ring * 1.0, ring * 0.85, ring * 0.45]))


@picture("particle/ogre_1_6/smoke.png")
def smoke():
    size = 64
    puff = disc_mask(size, size, 31.5, 31.5, 30, 30, soft=30.0) * (0.6 + 0.4 * fbm(size, size, 4, 3, 81))
    grey = np.full((size, size, 3), 0.6)
    return to_image(grey, puff * 0.8)


def main():
    if len(sys.argv) != 2:
        sys.stderr.write(__doc__)
        return 2
    res = os.path.join(sys.argv[1], "resources")
    for path, make in sorted(PICTURES.items()):
        target = os.path.join(res, path)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        make().save(target, optimize=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
