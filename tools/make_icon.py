#!/usr/bin/python3
"""Draws ZENTORA's 32 x 32 icon, shown by the console's own menu beside
zentora.gpe and by ZENTORA's launcher: an amber folder with a white Z on a
dark blue tile. Deterministic: the same bytes on every run.

usage: make_icon.py OUT.png
"""
import struct
import sys
import zlib

N = 32
TILE_TOP = (24, 40, 96)
TILE_BOTTOM = (10, 16, 44)
EDGE = (90, 120, 200)
FOLDER = (240, 176, 48)
FOLDER_DARK = (176, 116, 24)
INK = (255, 255, 255)
SHADOW = (60, 36, 8)


def png(path, rows_rgb):
    raw = bytearray()
    for row in rows_rgb:
        raw.append(0)
        for px in row:
            raw.extend(px)

    def chunk(tag, data):
        c = struct.pack(">I", len(data)) + tag + data
        return c + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)

    data = b"\x89PNG\r\n\x1a\n"
    data += chunk(b"IHDR", struct.pack(">IIBBBBB", N, N, 8, 2, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    data += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(data)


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
    png(sys.argv[1], [[pixel(x, y) for x in range(N)] for y in range(N)])


if __name__ == "__main__":
    main()
