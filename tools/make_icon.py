#!/usr/bin/python3
"""Draws ZENTORA's 32 x 32 icon, shown by the console's own menu beside
zentora.gpe and by ZENTORA's launcher: an amber folder with a white Z on a
dark blue tile. Deterministic: the same bytes on every run.

usage: make_icon.py OUT.png
"""
import sys

import png_writer

N = 32
TILE_TOP = (24, 40, 96)
TILE_BOTTOM = (10, 16, 44)
EDGE = (90, 120, 200)
FOLDER = (240, 176, 48)
FOLDER_DARK = (176, 116, 24)
INK = (255, 255, 255)
SHADOW = (60, 36, 8)


def mix(a, b, t):
    return tuple(int(a[i] + (b[i] - a[i]) * t) for i in range(3))


def in_z(x, y):
    # A Z three pixels thick inside the folder body.
    if 12 <= y <= 14 and 9 <= x <= 22:
        return True
    if 23 <= y <= 25 and 9 <= x <= 22:
        return True
    if 15 <= y <= 22:
        # The diagonal runs from the top bar's right end to the bottom
        # bar's left end.
        t = (y - 15) / 7.0
        centre = 21 - t * 11
        return abs(x - centre) <= 1.6
    return False


def pixel(x, y):
    # Rounded tile: the four corners take the edge colour one step in.
    corner = min(x, N - 1 - x) + min(y, N - 1 - y)
    if corner < 2:
        return TILE_BOTTOM
    if x in (0, N - 1) or y in (0, N - 1) or corner == 2:
        return EDGE
    colour = mix(TILE_TOP, TILE_BOTTOM, y / (N - 1))
    # Folder: a tab on the upper left, then the body.
    if 4 <= x <= 13 and 6 <= y <= 8:
        colour = FOLDER_DARK
    if 3 <= x <= 28 and 9 <= y <= 28:
        colour = FOLDER if y > 9 else FOLDER_DARK
        if y == 28 or x in (3, 28):
            colour = FOLDER_DARK
        if in_z(x, y):
            colour = INK
        elif in_z(x - 1, y - 1):
            colour = SHADOW
    return colour


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    png_writer.write_rgb(sys.argv[1], N, N, pixel)


if __name__ == "__main__":
    main()
