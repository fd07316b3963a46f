#!/usr/bin/python3
"""Draws the shipped skins: calm 320 x 240 backgrounds, dark enough that the
light glyphs stay readable. Each has a few dozen colours, so it is written
as a palette image: the program inflates a third of the bytes at start.
Deterministic: the same bytes on every run.

usage: make_skins.py OUTDIR
"""
import sys

import png_writer

W, H = 320, 240


def mix(a, b, t):
    return tuple(int(a[i] + (b[i] - a[i]) * t) for i in range(3))


def night(x, y):
    # Deep blue to violet, top to bottom.
    return mix((16, 24, 64), (48, 16, 72), y / (H - 1))


def forest(x, y):
    # Dark green diagonal bands.
    base = mix((12, 48, 28), (24, 64, 36), ((x + y) % 64) / 63)
    return base


def slate(x, y):
    # Grey-blue with a faint grid every 12 pixels, the text row height.
    c = mix((40, 48, 56), (28, 32, 44), x / (W - 1))
    if y % 12 == 11:
        c = tuple(v + 8 for v in c)
    return c


def ember(x, y):
    # Dark red to brown, radial from the top left corner.
    d = min(1.0, ((x * x + y * y) ** 0.5) / 400)
    return mix((72, 20, 16), (32, 20, 12), d)


def main():
    out = sys.argv[1]
    for name, fn in (("night", night), ("forest", forest), ("slate", slate), ("ember", ember)):
        png_writer.write_indexed(f"{out}/{name}.png", W, H, fn)


if __name__ == "__main__":
    main()
