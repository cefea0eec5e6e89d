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


def bash(img, s):
    """The ability Bash: the sword's blow in a red glow, with a burst where it lands."""
    img.disc(s / 2, s / 2, s * 0.44, (150, 45, 30, 255))
    img.disc(s / 2, s / 2, s * 0.34, (190, 70, 35, 255))
    sword(img, s)
    cx, cy = s * 0.66, s * 0.34
    for a in range(0, 360, 45):
        r = math.radians(a)
        stroke(img, cx + math.cos(r) * s * 0.06, cy + math.sin(r) * s * 0.06,
               cx + math.cos(r) * s * 0.17, cy + math.sin(r) * s * 0.17, 1.5, (250, 210, 70, 255))
    img.disc(cx, cy, s * 0.06, (255, 240, 150, 255))


def double_shot(img, s):
    """The ability Double shot: two arrows side by side, flying to the top right."""
    for off in (-0.1, 0.1):
        x0, y0 = s * (0.2 + off), s * (0.8 + off)
        x1, y1 = s * (0.75 + off), s * (0.25 + off)
        stroke(img, x0, y0, x1, y1, 1.2, (150, 110, 60, 255))
        # The head's barbs point back along the shaft, to the left and downwards.
        for dx, dy in ((-0.12, 0), (0, 0.12)):
            stroke(img, x1, y1, x1 + s * dx, y1 + s * dy, 1.5, (200, 200, 215, 255))
        for t in (0.0, 0.06):
            fx, fy = x0 + s * t, y0 - s * t
            for dx, dy in ((-0.07, 0), (0, 0.07)):
                stroke(img, fx, fy, fx + s * dx, fy + s * dy, 1.2, (220, 60, 50, 255))


def stroke(img, x0, y0, x1, y1, r, c):
    """A line of discs of radius r from one point to another."""
    n = int(max(abs(x1 - x0), abs(y1 - y0))) + 1
    for i in range(n + 1):
        img.disc(x0 + (x1 - x0) * i / n, y0 + (y1 - y0) * i / n, r, c)


def ring_line(img, cx, cy, radius, r, c, start=0.0, end=360.0):
    """An arc of discs around (cx, cy), angles in degrees."""
    steps = max(8, int(radius * (end - start) / 40))
    for i in range(steps + 1):
        a = math.radians(start + (end - start) * i / steps)
        img.disc(cx + radius * math.cos(a), cy + radius * math.sin(a), r, c)


def blade(length, width, steel, grip):
    """A sword pointing to the top right; length and width as parts of the picture."""
    def draw(img, s):
        hx, hy = s * 0.3, s * 0.7
        tip = s * 0.58 * length
        stroke(img, hx, hy, hx + tip, hy - tip, s * width, steel)
        stroke(img, hx + 2, hy - 2, hx + tip - 2, hy - tip + 2, 1, (240, 240, 250, 255))
        stroke(img, s * 0.19, s * 0.59, s * 0.41, s * 0.81, 2.5, (150, 120, 50, 255))
        stroke(img, hx, hy, s * 0.14, s * 0.86, 2.5, grip)
        img.disc(s * 0.12, s * 0.88, 3.5, (150, 120, 50, 255))
    return draw


def club(img, s):
    stroke(img, s * 0.2, s * 0.82, s * 0.55, s * 0.45, 3, (110, 75, 40, 255))
    for i in range(6):
        t = i / 5.0
        img.disc(s * (0.55 + 0.2 * t), s * (0.45 - 0.2 * t), s * (0.08 + 0.05 * t), (125, 85, 45, 255))
    for dx, dy in ((0.62, 0.3), (0.78, 0.36), (0.7, 0.18)):
        img.disc(s * dx, s * dy, 2, (190, 190, 200, 255))


def bow(wood, size):
    """A bow standing upright, bent to the left; size 0 short, 1 long."""
    def draw(img, s):
        half = 40 + 10 * size
        radius = s * 0.6
        cx = s * 0.3 + radius
        ring_line(img, cx, s * 0.5, radius, 2.5, wood, 180 - half, 180 + half)
        top = s * 0.5 - radius * math.sin(math.radians(half))
        x = cx - radius * math.cos(math.radians(half))
        for y in (top, s - top):
            img.disc(x, y, 3, (70, 45, 25, 255))
        stroke(img, x, top, x, s - top, 0.6, (230, 230, 210, 255))
        img.rect(int(s * 0.27), int(s * 0.44), int(s * 0.34), int(s * 0.56), (70, 45, 25, 255))
    return draw


def staff(gem):
    def draw(img, s):
        stroke(img, s * 0.18, s * 0.86, s * 0.72, s * 0.3, 2.5, (120, 80, 40, 255))
        ring_line(img, s * 0.76, s * 0.24, s * 0.1, 1.5, (150, 120, 50, 255), 90, 360)
        img.disc(s * 0.76, s * 0.24, s * 0.08, gem)
        img.disc(s * 0.73, s * 0.21, s * 0.025, (255, 240, 200, 255))
    return draw


def armour(body, trim, long_coat=False, links=False):
    def draw(img, s):
        bottom = 0.93 if long_coat else 0.82
        img.rect(int(s * 0.28), int(s * 0.22), int(s * 0.72), int(s * bottom), body)
        if long_coat:
            for y in range(int(s * 0.6), int(s * bottom)):
                spread = (y - s * 0.6) * 0.35
                img.rect(int(s * 0.28 - spread), y, int(s * 0.72 + spread), y + 1, body)
        for x in (0.22, 0.78):
            img.disc(s * x, s * 0.3, s * 0.1, body)
        img.disc(s * 0.5, s * 0.2, s * 0.1, trim)
        img.rect(int(s * 0.28), int(s * 0.5), int(s * 0.72), int(s * 0.55), trim)
        if links:
            for y in range(int(s * 0.26), int(s * bottom) - 2, 4):
                for x in range(int(s * 0.3) + (y // 4) % 2 * 2, int(s * 0.7), 4):
                    img.put(x, y, (90, 90, 100, 255))
    return draw


def cap(img, s):
    cy, r = s * 0.66, s * 0.32
    for y in range(int(cy - r), int(cy)):
        half = math.sqrt(max(0.0, r * r - (y - cy) ** 2))
        img.rect(int(s / 2 - half), y, int(s / 2 + half), y + 1, (140, 95, 55, 255))
    img.rect(int(s * 0.12), int(cy - 3), int(s * 0.88), int(cy + 4), (100, 65, 35, 255))
    img.disc(s / 2, cy - r, 3, (100, 65, 35, 255))


def iron_helmet(img, s):
    img.disc(s / 2, s * 0.55, s * 0.32, (165, 165, 180, 255))
    img.rect(int(s * 0.18), int(s * 0.55), int(s * 0.82), int(s * 0.8), (150, 150, 165, 255))
    img.rect(int(s * 0.3), int(s * 0.55), int(s * 0.45), int(s * 0.62), (30, 30, 35, 255))
    img.rect(int(s * 0.55), int(s * 0.55), int(s * 0.7), int(s * 0.62), (30, 30, 35, 255))
    img.rect(int(s * 0.47), int(s * 0.5), int(s * 0.53), int(s * 0.8), (120, 120, 135, 255))


def round_shield(img, s):
    img.disc(s / 2, s / 2, s * 0.4, (150, 100, 55, 255))
    for x in (0.36, 0.5, 0.64):
        img.rect(int(s * x), int(s * 0.12), int(s * x) + 1, int(s * 0.88), (100, 65, 35, 255))
    ring_line(img, s / 2, s / 2, s * 0.38, 2, (120, 120, 130, 255))
    img.disc(s / 2, s / 2, s * 0.1, (190, 190, 200, 255))


def tower_shield(img, s):
    img.rect(int(s * 0.25), int(s * 0.12), int(s * 0.75), int(s * 0.75), (70, 90, 140, 255))
    img.disc(s / 2, s * 0.72, s * 0.25, (70, 90, 140, 255))
    img.rect(int(s * 0.46), int(s * 0.16), int(s * 0.54), int(s * 0.9), (210, 190, 90, 255))
    img.rect(int(s * 0.3), int(s * 0.38), int(s * 0.7), int(s * 0.46), (210, 190, 90, 255))


def gloves(colour, cuff):
    def draw(img, s):
        for ox in (0.0, 0.38):
            x = s * (0.14 + ox)
            img.rect(int(x), int(s * 0.3), int(x + s * 0.26), int(s * 0.7), colour)
            img.disc(x + s * 0.13, s * 0.3, s * 0.13, colour)
            img.disc(x + (s * 0.3 if ox == 0.0 else -s * 0.04), s * 0.5, s * 0.07, colour)
            img.rect(int(x - 1), int(s * 0.68), int(x + s * 0.27), int(s * 0.8), cuff)
    return draw


def ring(metal, gem):
    def draw(img, s):
        ring_line(img, s / 2, s * 0.6, s * 0.22, 3, metal)
        img.disc(s / 2, s * 0.36, s * 0.1, gem)
        img.disc(s * 0.47, s * 0.33, s * 0.03, (255, 255, 255, 255))
    return draw


def amulet(draw_pendant):
    def draw(img, s):
        stroke(img, s * 0.2, s * 0.12, s * 0.5, s * 0.55, 1, (200, 180, 120, 255))
        stroke(img, s * 0.8, s * 0.12, s * 0.5, s * 0.55, 1, (200, 180, 120, 255))
        draw_pendant(img, s)
    return draw


def tooth(img, s):
    for i in range(10):
        t = i / 9.0
        img.disc(s * 0.5, s * (0.6 + 0.25 * t), s * (0.1 - 0.08 * t), (235, 230, 210, 255))


def sun(img, s):
    for k in range(8):
        a = math.radians(k * 45)
        stroke(img, s * 0.5, s * 0.7, s * 0.5 + s * 0.2 * math.cos(a), s * 0.7 + s * 0.2 * math.sin(a), 1.5,
               (240, 180, 40, 255))
    img.disc(s * 0.5, s * 0.7, s * 0.12, (250, 210, 60, 255))


def flask(liquid, size):
    def draw(img, s):
        r = s * (0.18 + 0.1 * size)
        cy = s * 0.88 - r
        img.disc(s / 2, cy, r + 2, (210, 210, 230, 255))
        img.disc(s / 2, cy, r, liquid)
        img.rect(int(s * 0.43), int(cy - r - s * 0.2), int(s * 0.57), int(cy - r + 3), (210, 210, 230, 255))
        img.rect(int(s * 0.42), int(cy - r - s * 0.27), int(s * 0.58), int(cy - r - s * 0.18), (140, 95, 50, 255))
        img.disc(s / 2 - r * 0.4, cy - r * 0.4, r * 0.2, (255, 255, 255, 160))
    return draw


# One picture per item of the game, in the order of itempictures/Items.imageset.
ITEM_PICTURES = (
    ("short_sword", blade(0.75, 0.05, (200, 200, 215, 255), (110, 75, 40, 255))),
    ("long_sword", blade(0.95, 0.055, (215, 215, 230, 255), (60, 60, 90, 255))),
    ("great_sword", blade(1.1, 0.075, (180, 185, 205, 255), (90, 30, 30, 255))),
    ("goblin_club", club),
    ("short_bow", bow((150, 100, 50, 255), 0.0)),
    ("long_bow", bow((110, 70, 35, 255), 0.4)),
    ("ember_staff", staff((235, 90, 30, 255))),
    ("leather_armor", armour((140, 95, 55, 255), (100, 65, 35, 255))),
    ("chain_mail", armour((170, 170, 185, 255), (120, 120, 135, 255), links=True)),
    ("ember_robe", armour((180, 50, 35, 255), (240, 150, 40, 255), long_coat=True)),
    ("leather_cap", cap),
    ("iron_helmet", iron_helmet),
    ("wooden_shield", round_shield),
    ("tower_shield", tower_shield),
    ("leather_gloves", gloves((140, 95, 55, 255), (100, 65, 35, 255))),
    ("iron_gauntlets", gloves((165, 165, 180, 255), (120, 120, 135, 255))),
    ("copper_ring", ring((200, 120, 60, 255), (60, 160, 200, 255))),
    ("ember_ring", ring((210, 180, 70, 255), (230, 70, 30, 255))),
    ("bone_amulet", amulet(tooth)),
    ("sun_amulet", amulet(sun)),
    ("small_heal", flask((210, 30, 40, 255), 0.0)),
    ("big_heal", flask((210, 30, 40, 255), 1.0)),
    ("antidote", flask((60, 180, 70, 255), 0.3)),
)


def clear_tile(size, bg, draw):
    """A picture on a clear ground without a frame, so a slot's colour shows behind it."""
    img = Image(size, size, (0, 0, 0, 0))
    draw(img, size)
    return img


def item_atlas():
    return atlas(64, 6, [draw for _, draw in ITEM_PICTURES], None, clear_tile)


def weapon_switch():
    """The weapon-set button: the first set with one bar, the second with two, one below the other."""
    w, h = 64, 32
    img = Image(w, h * 2, (0, 0, 0, 0))
    for n in range(2):
        for y in range(h):
            t = y / h
            img.rect(1, n * h + y, w - 1, n * h + y + 1, (int(90 - 30 * t), int(70 - 25 * t), int(45 - 15 * t), 255))
        img.frame(0, n * h, w, n * h + h, (190, 150, 70, 255), 2)
        bars = n + 1
        for b in range(bars):
            x = w // 2 - 4 * bars + 2 + b * 8
            img.rect(x, n * h + 7, x + 4, n * h + h - 7, (235, 225, 200, 255))
    return img


def panel_icons():
    """The control panel's buttons, 48 pixels each, in the order of ControlPanel.imageset."""
    def bag(img, s):
        img.disc(s / 2, s * 0.6, s * 0.28, (150, 100, 55, 255))
        img.rect(int(s * 0.38), int(s * 0.2), int(s * 0.62), int(s * 0.36), (150, 100, 55, 255))
        img.rect(int(s * 0.34), int(s * 0.33), int(s * 0.66), int(s * 0.38), (90, 60, 30, 255))

    def figure(img, s):
        img.disc(s / 2, s * 0.28, s * 0.13, (230, 190, 150, 255))
        img.rect(int(s * 0.32), int(s * 0.44), int(s * 0.68), int(s * 0.85), (70, 100, 170, 255))

    def bubble(img, s):
        img.disc(s * 0.5, s * 0.45, s * 0.3, (235, 235, 235, 255))
        stroke(img, s * 0.35, s * 0.65, s * 0.22, s * 0.85, 3, (235, 235, 235, 255))
        for x in (0.38, 0.5, 0.62):
            img.disc(s * x, s * 0.45, 2.5, (60, 60, 60, 255))

    def tree(img, s):
        for a, b in (((0.5, 0.2), (0.28, 0.5)), ((0.5, 0.2), (0.72, 0.5)), ((0.28, 0.5), (0.28, 0.8)),
                     ((0.72, 0.5), (0.72, 0.8))):
            stroke(img, s * a[0], s * a[1], s * b[0], s * b[1], 1.5, (200, 200, 120, 255))
        for x, y in ((0.5, 0.2), (0.28, 0.5), (0.72, 0.5), (0.28, 0.8), (0.72, 0.8)):
            img.disc(s * x, s * y, s * 0.09, (240, 200, 60, 255))

    def party(img, s):
        for x, c in ((0.35, (70, 140, 90, 255)), (0.65, (160, 80, 70, 255))):
            img.disc(s * x, s * 0.35, s * 0.11, (230, 190, 150, 255))
            img.rect(int(s * (x - 0.13)), int(s * 0.5), int(s * (x + 0.13)), int(s * 0.82), c)

    def scroll(img, s):
        img.rect(int(s * 0.25), int(s * 0.22), int(s * 0.75), int(s * 0.78), (225, 205, 160, 255))
        for y in (0.22, 0.78):
            img.disc(s * 0.25, s * y, s * 0.07, (190, 165, 120, 255))
            img.disc(s * 0.75, s * y, s * 0.07, (190, 165, 120, 255))
        for y in (0.36, 0.48, 0.6):
            img.rect(int(s * 0.32), int(s * y), int(s * 0.68), int(s * y) + 2, (90, 70, 50, 255))

    def door(img, s):
        img.rect(int(s * 0.3), int(s * 0.18), int(s * 0.7), int(s * 0.88), (120, 80, 45, 255))
        img.frame(int(s * 0.3), int(s * 0.18), int(s * 0.7), int(s * 0.88), (80, 50, 25, 255), 2)
        img.disc(s * 0.62, s * 0.55, 2.5, (230, 200, 90, 255))

    def gear(img, s):
        for k in range(8):
            a = math.radians(k * 45)
            img.disc(s / 2 + s * 0.27 * math.cos(a), s / 2 + s * 0.27 * math.sin(a), s * 0.07, (190, 190, 200, 255))
        img.disc(s / 2, s / 2, s * 0.25, (190, 190, 200, 255))
        img.disc(s / 2, s / 2, s * 0.1, (60, 70, 90, 255))

    return atlas(48, 4, [bag, figure, bubble, tree, party, scroll, door, gear], (60, 70, 90, 255))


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


def atlas(cell, columns, draws, bg, make_tile=icon):
    rows = (len(draws) + columns - 1) // columns
    img = Image(cell * columns, cell * rows, (0, 0, 0, 0))
    for n, draw in enumerate(draws):
        tile = make_tile(cell, bg, draw)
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


# Where the world data puts each region on the map ("WorldPosition" in world.xml, parts of the
# picture); the corner of the region's marker lies there, its middle a little to the lower right.
WORLD_PLACES = {"town": (0.32, 0.52), "forest": (0.58, 0.42)}
MARK_MIDDLE = 0.01


def mountain(img, cx, cy, r):
    """A grey peak with a snow cap and a shaded east flank."""
    for y in range(int(cy - r), int(cy + r * 0.4)):
        half = (y - (cy - r)) * 0.75
        for x in range(int(cx - half), int(cx + half) + 1):
            shade = 20 if x > cx else 0
            snow = y < cy - r * 0.55
            img.put(x, y, (235, 235, 240, 255) if snow else (125 - shade, 115 - shade, 105 - shade, 255))


def world_map():
    """The world: meadows, hills in the north, a river to a lake, the sea in the east, the town
    with the road east to the forest."""
    s = 512
    img = noise(s, s, (104, 146, 78), 9, 7)
    for y in range(s):
        coast = int(s * (0.87 + 0.035 * math.sin(y / 37.0) + 0.015 * math.sin(y / 9.0)))
        img.rect(coast - 5, y, coast, y + 1, (205, 195, 145, 255))
        img.rect(coast, y, s, y + 1, (55, 95, 155, 255))
    for i in range(10):
        mountain(img, s * (0.06 + 0.085 * i), s * (0.14 + 0.03 * math.sin(i * 1.9)), s * (0.07 + 0.015 * (i % 3)))
    lake = (s * 0.2, s * 0.82)
    for t in range(120):
        f = t / 119.0
        x = s * (0.24 - 0.06 * f + 0.03 * math.sin(f * 9))
        img.disc(x, s * (0.2 + 0.58 * f), 3, (70, 115, 175, 255))
    img.disc(lake[0], lake[1], s * 0.075, (60, 105, 170, 255))
    img.disc(lake[0] - s * 0.03, lake[1] + s * 0.02, s * 0.06, (60, 105, 170, 255))

    town = [(v + MARK_MIDDLE) * s for v in WORLD_PLACES["town"]]
    forest = [(v + MARK_MIDDLE) * s for v in WORLD_PLACES["forest"]]
    stroke(img, town[0], town[1], forest[0], forest[1], 2.5, (165, 135, 90, 255))
    stroke(img, town[0], town[1], s * 0.24, s * 0.5, 2, (165, 135, 90, 255))
    state = 11
    for k in range(140):
        state = (state * 1103515245 + 12345) & 0x7FFFFFFF
        a = (state >> 8) % 360
        state = (state * 1103515245 + 12345) & 0x7FFFFFFF
        d = s * 0.13 * math.sqrt(((state >> 8) % 1000) / 1000.0)
        x, y = forest[0] + 1.3 * d * math.cos(math.radians(a)), forest[1] + d * math.sin(math.radians(a))
        if math.hypot(x - forest[0], y - forest[1]) < s * 0.025:
            continue
        img.disc(x, y + 2, 5, (30, 60, 30, 255))
        img.disc(x, y, 5, (40 + k % 20, 95 + k % 25, 40, 255))
    img.disc(town[0], town[1], s * 0.045, (190, 170, 125, 255))
    for dx, dy in ((-0.03, -0.02), (0.015, -0.028), (0.028, 0.01), (-0.022, 0.022), (0.0, 0.03), (-0.035, 0.005)):
        x, y = int(town[0] + dx * s), int(town[1] + dy * s)
        img.rect(x - 5, y - 3, x + 5, y + 5, (225, 215, 190, 255))
        for r in range(6):
            img.rect(x - 6 + r, y - 3 - r, x + 6 - r, y - 2 - r, (160, 60, 45, 255))
    img.frame(0, 0, s, s, (90, 70, 40, 255), 4)
    return img


def map_marks():
    """The marks of the maps, 32 pixels each, in the order of MapMarks.imageset: a waypoint (a blue
    stone in a ring), a town portal (a violet swirl) and a player (a gold arrow with a dark edge)."""
    def waypoint(img, s):
        ring_line(img, s / 2, s / 2, s * 0.38, 2, (40, 40, 60, 255))
        ring_line(img, s / 2, s / 2, s * 0.38, 1, (120, 200, 255, 255))
        img.disc(s / 2, s / 2, s * 0.2, (30, 30, 50, 255))
        img.disc(s / 2, s / 2, s * 0.15, (90, 170, 250, 255))
        img.disc(s * 0.45, s * 0.44, s * 0.05, (220, 240, 255, 255))

    def portal(img, s):
        img.disc(s / 2, s / 2, s * 0.44, (40, 20, 60, 255))
        for k in range(3):
            ring_line(img, s / 2, s / 2, s * (0.14 + 0.1 * k), 1.2, (170 + 30 * k, 90 + 40 * k, 240, 255),
                      k * 120, k * 120 + 250)
        img.disc(s / 2, s / 2, s * 0.07, (250, 230, 255, 255))

    def player(img, s):
        tip, left, right, notch = (s / 2, s * 0.08), (s * 0.14, s * 0.9), (s * 0.86, s * 0.9), (s / 2, s * 0.7)
        for y in range(s):
            for x in range(s):
                px, py = x + 0.5, y + 0.5
                inside = in_triangle((px, py), tip, left, notch) or in_triangle((px, py), tip, notch, right)
                if inside:
                    img.put(x, y, (250, 210, 60, 255))
        for a, b in ((tip, left), (left, notch), (notch, right), (right, tip)):
            stroke(img, a[0], a[1], b[0], b[1], 1, (50, 30, 10, 255))

    return atlas(32, 3, [waypoint, portal, player], None, clear_tile)


def in_triangle(p, a, b, c):
    def side(p1, p2, p3):
        return (p1[0] - p3[0]) * (p2[1] - p3[1]) - (p2[0] - p3[0]) * (p1[1] - p3[1])
    d1, d2, d3 = side(p, a, b), side(p, b, c), side(p, c, a)
    return not ((d1 < 0 or d2 < 0 or d3 < 0) and (d1 > 0 or d2 > 0 or d3 > 0))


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


def skill_ground(w, h):
    """The framed ground under a skill tree icon."""
    img = Image(w, h, (0, 0, 0, 0))
    for y in range(3, h - 3):
        t = y / h
        img.rect(3, y, w - 3, y + 1, (int(45 + 20 * t), int(38 + 15 * t), int(30 + 10 * t), 220))
    img.frame(1, 1, w - 1, h - 1, (170, 135, 65, 255), 2)
    img.frame(5, 5, w - 5, h - 5, (95, 75, 40, 255), 1)
    return img


CONNECTION_COLOUR = (220, 185, 90, 255)


def vertical_connection(w, h):
    """A skill tree line straight down; stretched to the gap between two icons."""
    img = Image(w, h, (0, 0, 0, 0))
    img.rect(w // 4, 0, w - w // 4, h, CONNECTION_COLOUR)
    return img


def diagonal_connection(size, falling_left):
    """A skill tree line across the square, from the top left down to the bottom right (or mirrored)."""
    img = Image(size, size, (0, 0, 0, 0))
    x0, x1 = (size - 3, 2) if falling_left else (2, size - 3)
    stroke(img, x0, 2, x1, size - 3, 2, CONNECTION_COLOUR)
    return img


def skilltree_atlas():
    """SkillTree.imageset: SkillBg, SkilltreeVertConnection, SkilltreeDiagConnection, SkilltreeDiag2Connection."""
    img = Image(240, 80, (0, 0, 0, 0))
    for tile, ox in ((skill_ground(96, 80), 0), (vertical_connection(16, 64), 96),
                     (diagonal_connection(64, False), 112), (diagonal_connection(64, True), 176)):
        for y in range(tile.h):
            for x in range(tile.w):
                img.px[y * img.w + ox + x] = list(tile.px[y * tile.w + x])
    return img


def main():
    if len(sys.argv) != 2:
        sys.stderr.write(__doc__)
        return 2
    res = os.path.join(sys.argv[1], "resources")
    gui = os.path.join(res, "gui", "imagesets")
    startscreen().png(os.path.join(gui, "startscreen.png"))
    world_map().png(os.path.join(gui, "worldMap.png"))
    map_marks().png(os.path.join(gui, "mapmarks.png"))
    icon(128, (60, 60, 70, 255), lambda img, s: img.disc(s / 2, s / 2, s * 0.3, (120, 120, 130, 255))).png(
        os.path.join(gui, "noMedia.png"))
    skills = [lambda i, s, c=c: i.disc(s / 2, s / 2, s * 0.3, c) for c in
              ((220, 80, 30, 255), (60, 140, 230, 255), (90, 200, 90, 255), (200, 200, 60, 255))]
    atlas(64, 4, [sword, shield] + skills + [helmet, potion, bash, double_shot], (70, 50, 40, 255)).png(
        os.path.join(gui, "skills.png"))
    plus = Image(64, 32, (0, 0, 0, 0))
    for ox, bg in ((0, (60, 110, 60, 255)), (32, (40, 80, 40, 255))):
        plus.rect(ox + 2, 2, ox + 30, 30, bg)
        plus.rect(ox + 8, 14, ox + 24, 18, (240, 240, 240, 255))
        plus.rect(ox + 14, 8, ox + 18, 24, (240, 240, 240, 255))
    plus.png(os.path.join(gui, "charscreen.png"))
    skilltree_atlas().png(os.path.join(gui, "skilltree.png"))
    question_dialog().png(os.path.join(gui, "misc.png"))
    weapon_switch().png(os.path.join(gui, "inventory.png"))
    panel_icons().png(os.path.join(gui, "controlpanel.png"))

    pics = os.path.join(res, "itempictures")
    for name, draw in (("sword", sword), ("shield", shield), ("helmet", helmet), ("gold", gold),
                       ("potion", potion)):
        icon(64, (70, 55, 45, 255), draw).png(os.path.join(pics, name + ".png"))
    item_atlas().png(os.path.join(pics, "items.png"))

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
