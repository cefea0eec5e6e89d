#!/usr/bin/env python3
"""Draws the game's pictures and textures as PNG files.

Usage: imagegen.py <share folder>   (writes below resources/ of it)
"""
import math
import os
import struct
import sys
import zlib


class Image:
    def __init__(self, w, h, colour=(0, 0, 0, 255)):
        self.w, self.h = w, h
        self.px = [list(colour) for _ in range(w * h)]

    def put(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            a = c[3] / 255.0 if len(c) > 3 else 1.0
            p = self.px[y * self.w + x]
            for i in range(3):
                p[i] = int(p[i] * (1 - a) + c[i] * a)
            p[3] = max(p[3], int(a * 255))

    def rect(self, x0, y0, x1, y1, c):
        for y in range(max(0, y0), min(self.h, y1)):
            for x in range(max(0, x0), min(self.w, x1)):
                self.put(x, y, c)

    def disc(self, cx, cy, r, c):
        for y in range(int(cy - r), int(cy + r) + 1):
            for x in range(int(cx - r), int(cx + r) + 1):
                if (x - cx) ** 2 + (y - cy) ** 2 <= r * r:
                    self.put(x, y, c)

    def frame(self, x0, y0, x1, y1, c, t=2):
        self.rect(x0, y0, x1, y0 + t, c)
        self.rect(x0, y1 - t, x1, y1, c)
        self.rect(x0, y0, x0 + t, y1, c)
        self.rect(x1 - t, y0, x1, y1, c)

    def png(self, path):
        raw = b"".join(b"\0" + bytes(v for p in self.px[y * self.w:(y + 1) * self.w] for v in p)
                       for y in range(self.h))

        def chunk(tag, data):
            return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data))

        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", self.w, self.h, 8, 6, 0, 0, 0))
                    + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def noise(w, h, base, spread, seed):
    """Deterministic speckled texture."""
    img = Image(w, h)
    state = seed
    for i, p in enumerate(img.px):
        state = (state * 1103515245 + 12345) & 0x7FFFFFFF
        d = (state >> 16) % (2 * spread + 1) - spread
        p[:] = [max(0, min(255, base[0] + d)), max(0, min(255, base[1] + d)), max(0, min(255, base[2] + d)), 255]
    return img


def icon(size, bg, draw):
    img = Image(size, size, bg)
    draw(img, size)
    img.frame(0, 0, size, size, (40, 30, 20, 255))
    return img


def sword(img, s):
    for i in range(s // 6, s - s // 6):
        img.rect(i - 3, s - i - 3, i + 3, s - i + 3, (200, 200, 215, 255))
    img.rect(s // 6, s * 2 // 3, s // 2, s * 2 // 3 + 5, (120, 80, 40, 255))


def shield(img, s):
    img.disc(s / 2, s / 2, s * 0.4, (130, 85, 45, 255))
    img.disc(s / 2, s / 2, s * 0.12, (190, 190, 200, 255))


def helmet(img, s):
    img.disc(s / 2, s * 0.6, s * 0.32, (170, 170, 185, 255))
    img.rect(int(s * 0.15), int(s * 0.6), int(s * 0.85), int(s * 0.95), (0, 0, 0, 0))
    img.rect(int(s * 0.45), int(s * 0.55), int(s * 0.55), int(s * 0.85), (150, 150, 165, 255))


def gold(img, s):
    for dx, dy in ((0.35, 0.6), (0.6, 0.62), (0.48, 0.42)):
        img.disc(s * dx, s * dy, s * 0.16, (235, 190, 40, 255))


def potion(img, s):
    img.disc(s / 2, s * 0.62, s * 0.25, (200, 30, 40, 255))
    img.rect(int(s * 0.43), int(s * 0.18), int(s * 0.57), int(s * 0.42), (210, 210, 230, 255))


def face(colour, mood):
    def draw(img, s):
        img.disc(s / 2, s / 2, s * 0.38, colour)
        for ex in (0.38, 0.62):
            img.disc(s * ex, s * 0.42, s * 0.05, (20, 20, 20, 255))
        y = s * 0.66
        for i in range(-10, 11):
            x = s / 2 + i * s * 0.012
            bend = {"happy": -1, "sad": 1, "angry": 0.5, "neutral": 0}[mood]
            img.disc(x, y + bend * (1 - (i / 10.0) ** 2) * -s * 0.06, 1.5, (60, 20, 20, 255))
        if mood == "angry":
            img.rect(int(s * 0.3), int(s * 0.32), int(s * 0.45), int(s * 0.35), (20, 20, 20, 255))
            img.rect(int(s * 0.55), int(s * 0.32), int(s * 0.7), int(s * 0.35), (20, 20, 20, 255))
    return draw


def atlas(cell, columns, draws, bg):
    rows = (len(draws) + columns - 1) // columns
    img = Image(cell * columns, cell * rows, (0, 0, 0, 0))
    for n, draw in enumerate(draws):
        tile = icon(cell, bg, draw)
        ox, oy = (n % columns) * cell, (n // columns) * cell
        for y in range(cell):
            for x in range(cell):
                img.px[(oy + y) * img.w + ox + x] = list(tile.px[y * cell + x])
    return img


def startscreen():
    w, h = 1024, 768
    img = Image(w, h)
    for y in range(h):
        t = y / h
        img.rect(0, y, w, y + 1, (int(20 + 60 * t), int(30 + 40 * t), int(70 - 30 * t), 255))
    img.disc(w * 0.75, h * 0.25, 60, (250, 230, 170, 255))
    for i, x in enumerate(range(-100, w + 100, 160)):
        peak = h * (0.45 + 0.1 * math.sin(i * 1.7))
        for y in range(int(peak), h):
            half = (y - peak) * 0.9
            img.rect(int(x - half), y, int(x + half), y + 1, (40, 45, 60, 255))
    img.rect(0, int(h * 0.8), w, h, (30, 60, 30, 255))
    return img


def world_map():
    img = noise(512, 512, (60, 120, 60), 10, 7)
    img.disc(380, 140, 70, (40, 80, 160, 255))
    img.rect(0, 300, 512, 312, (150, 120, 80, 255))
    img.rect(250, 0, 260, 512, (150, 120, 80, 255))
    for cx, cy in ((120, 120), (400, 420), (255, 306)):
        img.disc(cx, cy, 10, (180, 40, 40, 255))
    return img


def flare():
    img = Image(64, 64, (0, 0, 0, 0))
    for y in range(64):
        for x in range(64):
            d = math.hypot(x - 31.5, y - 31.5) / 32.0
            a = max(0.0, 1.0 - d) ** 2
            # Premultiplied, so additive blending leaves no square edge.
            img.px[y * 64 + x] = [int(255 * a), int(200 * a), int(120 * a), int(255 * a)]
    return img


def question_dialog():
    w, h = 256, 192
    img = Image(w, h, (0, 0, 0, 0))
    for y in range(6, h - 6):
        t = y / h
        img.rect(6, y, w - 6, y + 1, (int(70 - 20 * t), int(55 - 15 * t), int(40 - 10 * t), 235))
    img.frame(4, 4, w - 4, h - 4, (190, 150, 70, 255), 3)
    img.frame(10, 10, w - 10, h - 10, (120, 90, 45, 255), 1)
    return img


def menu_buttons():
    # Normal, hover and pushed, one below the other.
    w, h = 128, 40
    img = Image(w, h * 3, (0, 0, 0, 0))
    for n, (top, bottom, edge) in enumerate((((90, 70, 45), (60, 45, 30), (170, 130, 60)),
                                             ((120, 95, 55), (80, 60, 35), (230, 190, 90)),
                                             ((50, 38, 25), (80, 62, 40), (150, 110, 50)))):
        for y in range(h):
            t = y / h
            c = tuple(int(a + (b - a) * t) for a, b in zip(top, bottom)) + (255,)
            img.rect(1, n * h + y, w - 1, n * h + y + 1, c)
        img.frame(0, n * h, w, n * h + h, edge + (255,), 2)
    return img


def main():
    if len(sys.argv) != 2:
        sys.stderr.write(__doc__)
        return 2
    res = os.path.join(sys.argv[1], "resources")
    gui = os.path.join(res, "gui", "imagesets")
    startscreen().png(os.path.join(gui, "startscreen.png"))
    world_map().png(os.path.join(gui, "worldMap.png"))
    icon(128, (60, 60, 70, 255), lambda img, s: img.disc(s / 2, s / 2, s * 0.3, (120, 120, 130, 255))).png(
        os.path.join(gui, "noMedia.png"))
    skills = [lambda i, s, c=c: i.disc(s / 2, s / 2, s * 0.3, c) for c in
              ((220, 80, 30, 255), (60, 140, 230, 255), (90, 200, 90, 255), (200, 200, 60, 255))]
    atlas(64, 4, [sword, shield] + skills + [helmet, potion], (70, 50, 40, 255)).png(os.path.join(gui, "skills.png"))
    plus = Image(64, 32, (0, 0, 0, 0))
    for ox, bg in ((0, (60, 110, 60, 255)), (32, (40, 80, 40, 255))):
        plus.rect(ox + 2, 2, ox + 30, 30, bg)
        plus.rect(ox + 8, 14, ox + 24, 18, (240, 240, 240, 255))
        plus.rect(ox + 14, 8, ox + 18, 24, (240, 240, 240, 255))
    plus.png(os.path.join(gui, "charscreen.png"))
    question_dialog().png(os.path.join(gui, "misc.png"))
    menu_buttons().png(os.path.join(gui, "mainmenu.png"))

    pics = os.path.join(res, "itempictures")
    for name, draw in (("sword", sword), ("shield", shield), ("helmet", helmet), ("gold", gold),
                       ("potion", potion)):
        icon(64, (70, 55, 45, 255), draw).png(os.path.join(pics, name + ".png"))

    emotions = os.path.join(res, "emotionsets")
    moods = ("neutral", "happy", "angry", "sad")
    atlas(64, 4, [face((230, 190, 150, 255), m) for m in moods], (50, 50, 80, 255)).png(
        os.path.join(emotions, "hero_emotions.png"))
    atlas(64, 4, [face((100, 160, 70, 255), m) for m in moods], (60, 40, 40, 255)).png(
        os.path.join(emotions, "goblin_emotions.png"))

    flare().png(os.path.join(res, "particle", "ogre_1_6", "flare.png"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
