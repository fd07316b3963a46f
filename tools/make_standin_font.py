#!/usr/bin/python3
"""A stand-in glyph atlas (boxes in the cells of ASCII's full-width twins)
used only until the real atlas is generated from the bitmap font.

usage: make_standin_font.py OUT.png
"""
import sys
import zlib
import struct

W, H = 384, 13 * 218


def main():
    px = bytearray(W * H * 3)
    # Cells 147..208: digits and Latin letters. A hollow light box in each.
    for cell in range(147, 209):
        cx, cy = 12 * (cell % 32), 13 * (cell // 32)
        for y in range(2, 11):
            for x in range(1, 10):
                if y in (2, 10) or x in (1, 9):
                    o = ((cy + y) * W + cx + x) * 3
                    px[o:o + 3] = b"\xf0\xf0\xf0"
    rows = bytearray()
    for y in range(H):
        rows.append(0)
        rows.extend(px[y * W * 3:(y + 1) * W * 3])
    def chunk(tag, data):
        c = struct.pack(">I", len(data)) + tag + data
        return c + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", W, H, 8, 2, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b"")
    open(sys.argv[1], "wb").write(data)


if __name__ == "__main__":
    main()
