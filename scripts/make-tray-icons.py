#!/usr/bin/env python3
"""Draws the built-in tray icons into resources/tray/ (64 x 64 PNG).

Run it again after changing a drawing; the PNG files are kept in the
repository so that building needs no drawing tools. Only the standard
library is used: each icon is a list of flat shapes, sampled 8 x 8 times per
pixel for smooth edges. Position 2 of the choice is the style's own play
icon, which the tray has always shown, so it is not drawn here.
"""

import math
import os
import struct
import sys
import zlib

SIZE = 64
SAMPLES = 8

BLUE = (45, 108, 223)   # the program icon's blue
WHITE = (255, 255, 255)
DARK = (43, 47, 54)


def rounded_rect(x0, y0, x1, y1, r):
    def inside(x, y):
        cx = min(max(x, x0 + r), x1 - r)
        cy = min(max(y, y0 + r), y1 - r)
        return x0 <= x <= x1 and y0 <= y <= y1 and (x - cx) ** 2 + (y - cy) ** 2 <= r * r
    return inside


def circle(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def ellipse(cx, cy, rx, ry, degrees):
    a = math.radians(degrees)
    c, s = math.cos(a), math.sin(a)

    def inside(x, y):
        dx, dy = x - cx, y - cy
        u = dx * c + dy * s
        v = -dx * s + dy * c
        return (u / rx) ** 2 + (v / ry) ** 2 <= 1.0
    return inside


def polygon(*points):
    """A convex polygon, its points in either order around it."""
    def inside(x, y):
        sign = 0
        for i, (ax, ay) in enumerate(points):
            bx, by = points[(i + 1) % len(points)]
            cross = (bx - ax) * (y - ay) - (by - ay) * (x - ax)
            if cross != 0:
                s = 1 if cross > 0 else -1
                if sign == 0:
                    sign = s
                elif s != sign:
                    return False
        return True
    return inside


def tile(colour):
    return (rounded_rect(4, 4, 60, 60, 12), colour)


def play(colour, dx=0.0):
    return (polygon((24 + dx, 17), (47 + dx, 32), (24 + dx, 47)), colour)


ICONS = {
    # The program's own icon: a white play sign on the blue tile.
    0: [tile(BLUE), play(WHITE)],
    # A round button.
    1: [(circle(32, 32, 28), BLUE), play(WHITE, 1)],
    # A note, for those who play music.
    3: [tile(BLUE),
        (ellipse(25, 44, 8.5, 6.2, -22), WHITE),
        (rounded_rect(30.5, 14, 35, 44, 0.01), WHITE),
        (polygon((33, 13.5), (46, 21), (46, 29), (33, 21.5)), WHITE)],
    # Equalizer bars.
    4: [tile(BLUE)] + [(rounded_rect(x, top, x + 7, 50, 2), WHITE)
                       for x, top in ((12, 30), (23, 17), (34, 25), (45, 36))],
    # The play sign in blue on a dark tile rimmed in blue, for light and dark panels.
    5: [tile(BLUE), (rounded_rect(7.5, 7.5, 56.5, 56.5, 9), DARK), play(BLUE)],
}


def render(shapes):
    rows = []
    step = 1.0 / SAMPLES
    for py in range(SIZE):
        row = bytearray()
        for px in range(SIZE):
            r = g = b = a = 0.0
            for sy in range(SAMPLES):
                y = py + (sy + 0.5) * step
                for sx in range(SAMPLES):
                    x = px + (sx + 0.5) * step
                    for inside, colour in reversed(shapes):
                        if inside(x, y):
                            r += colour[0]
                            g += colour[1]
                            b += colour[2]
                            a += 1
                            break
            if a == 0:
                row += bytes(4)
            else:
                n = SAMPLES * SAMPLES
                row += bytes((round(r / a), round(g / a), round(b / a), round(255 * a / n)))
        rows.append(bytes(row))
    return rows


def write_png(path, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + row for row in rows)
    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", header))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources", "tray")
    os.makedirs(root, exist_ok=True)
    for position, shapes in ICONS.items():
        path = os.path.join(root, "tray%d.png" % position)
        write_png(path, render(shapes))
        print(os.path.normpath(path))
    return 0


if __name__ == "__main__":
    sys.exit(main())
