#!/usr/bin/env python3
"""Draws the start menu's pictures: the "MainMenu" imageset's atlas (buttons,
savegame rows, the delete button, the window panel and the emblem that stands
in for a missing portrait).

Usage: menugen.py <share folder>   (writes resources/gui/imagesets/mainmenu.png)
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from imagegen import Image, menu_buttons  # noqa: E402

GOLD = (200, 160, 70, 255)
DARK_GOLD = (120, 90, 45, 255)


def blit(dst, src, ox, oy):
    for y in range(src.h):
        for x in range(src.w):
            dst.px[(oy + y) * dst.w + ox + x] = list(src.px[y * src.w + x])


def gradient(img, x0, y0, x1, y1, top, bottom):
    for y in range(y0, y1):
        t = (y - y0) / max(1, y1 - y0 - 1)
        img.rect(x0, y, x1, y + 1, tuple(int(a + (b - a) * t) for a, b in zip(top, bottom)))


def line(img, x0, y0, x1, y1, width, c):
    """A thick line with round ends."""
    steps = int(max(abs(x1 - x0), abs(y1 - y0))) + 1
    for i in range(steps + 1):
        t = i / steps
        img.disc(x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, width / 2, c)


def row(edge, top, bottom):
    w, h = 256, 64
    img = Image(w, h, (0, 0, 0, 0))
    gradient(img, 2, 2, w - 2, h - 2, top, bottom)
    img.frame(0, 0, w, h, edge, 2)
    return img


def delete_button(bg, cross):
    img = Image(32, 32, (0, 0, 0, 0))
    img.disc(15.5, 15.5, 15, DARK_GOLD)
    img.disc(15.5, 15.5, 13, bg)
    line(img, 10, 10, 21, 21, 4, cross)
    line(img, 21, 10, 10, 21, 4, cross)
    return img


def emblem():
    """Two crossed swords over a round shield: the game's sign, and the face of a hero without portrait."""
    w, h = 256, 128
    img = Image(w, h, (0, 0, 0, 0))
    cx, cy = w / 2, h / 2
    img.disc(cx, cy, 60, DARK_GOLD)
    img.disc(cx, cy, 56, (45, 40, 60, 255))
    img.disc(cx, cy, 44, (70, 55, 40, 255))
    img.disc(cx, cy, 40, (95, 75, 50, 255))
    for side in (-1, 1):
        tip = (cx + side * 44, cy - 44)
        hilt = (cx - side * 30, cy + 30)
        line(img, hilt[0], hilt[1], tip[0], tip[1], 7, (215, 215, 230, 255))
        line(img, hilt[0], hilt[1], tip[0], tip[1], 2, (250, 250, 255, 255))
        # The cross guard stands across the blade, a fifth of the way up; the grip goes on below.
        gx, gy = hilt[0] + (tip[0] - hilt[0]) * 0.2, hilt[1] + (tip[1] - hilt[1]) * 0.2
        px, py = 7, 7 * side
        line(img, gx - px, gy - py, gx + px, gy + py, 5, GOLD)
        line(img, hilt[0], hilt[1], hilt[0] - side * 8, hilt[1] + 8, 5, (110, 70, 35, 255))
    img.disc(cx, cy, 9, GOLD)
    img.disc(cx, cy, 5, (160, 40, 40, 255))
    for a in range(0, 360, 30):
        r = math.radians(a)
        img.disc(cx + math.cos(r) * 58, cy + math.sin(r) * 58, 2.5, GOLD)
    return img


def panel():
    w, h = 256, 256
    img = Image(w, h, (0, 0, 0, 0))
    gradient(img, 4, 4, w - 4, h - 4, (30, 26, 40, 225), (45, 36, 30, 225))
    img.frame(2, 2, w - 2, h - 2, GOLD, 3)
    img.frame(9, 9, w - 9, h - 9, DARK_GOLD, 1)
    return img


def atlas():
    img = Image(512, 512, (0, 0, 0, 0))
    blit(img, menu_buttons(), 0, 0)
    for n, (bg, cross) in enumerate((((90, 40, 35, 255), (230, 210, 200, 255)),
                                     ((140, 50, 40, 255), (255, 240, 230, 255)),
                                     ((60, 30, 25, 255), (200, 180, 170, 255)))):
        blit(img, delete_button(bg, cross), 128 + 32 * n, 0)
    blit(img, row((120, 95, 55, 255), (40, 34, 30, 235), (25, 22, 20, 235)), 0, 128)
    blit(img, row((200, 165, 90, 255), (60, 50, 40, 240), (35, 30, 25, 240)), 0, 192)
    blit(img, row((240, 200, 100, 255), (95, 70, 35, 245), (60, 45, 25, 245)), 0, 256)
    blit(img, emblem(), 256, 0)
    blit(img, panel(), 256, 128)
    return img


def main():
    if len(sys.argv) != 2:
        sys.stderr.write(__doc__)
        return 2
    atlas().png(os.path.join(sys.argv[1], "resources", "gui", "imagesets", "mainmenu.png"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
