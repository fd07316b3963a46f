#!/usr/bin/python3
"""Writes halfwidth.dat, the viewer's half-width glyphs, from the M+ 6 x 12
bitmap fonts (xfonts-mplus: mplus_f12r for ASCII and Latin-1,
mplus_f12r-euro for the letters of Windows-1252 beyond Latin-1 that
ISO 8859-15 has, mplus_f12r-jisx0201 for half-width katakana), via pcf2bdf.

Each glyph is keyed as the viewer draws it: 0x20-0x7E ASCII and 0xA1-0xDF
half-width katakana as their Shift-JIS bytes; 0x100 + b for the
Windows-1252 byte b (0x80-0xFF) of a Latin letter or sign. Only the ink is
stored, 12 lines of 6 pixels; the viewer adds the shadow to the right and
below, as the glyph atlas has it. The font is 13 dots high (ascent 11,
descent 2); a glyph that reaches the last dot loses one line near the
bottom, as in font.dat (tools/make_font.py), so it fits a 12-line text row.

Format (big-endian): "ZHW1", width (1 byte, 6), height (1 byte, 12), the
count of glyphs (2 bytes); for each, in ascending key order, its key (2
bytes) and its lines (1 byte each, the leftmost pixel in the high bit);
then the Adler-32 of all the bytes before it (4 bytes).

Standard library only; the output is byte for byte the same on every run.

usage: make_halfwidth.py OUT.dat [FONT_DIR]
"""
import os
import struct
import subprocess
import sys
import zlib

import make_font

DEFAULT_DIR = "/usr/share/fonts/X11/misc"
WIDTH, HEIGHT = 6, 12
LATIN_KEY = 0x100


def glyphs(path):
    """Code -> 12 lines of 6-bit masks (bit 5 the leftmost pixel)."""
    bdf = subprocess.run(["pcf2bdf", path], check=True, stdout=subprocess.PIPE).stdout
    out = {}
    for code, rows in make_font.read_bdf(bdf.decode("latin-1")).items():
        if any(r & ((1 << (make_font.CELL_W - WIDTH)) - 1) for r in rows):
            sys.exit("make_halfwidth: glyph %d of %s is wider than %d pixels" % (code, path, WIDTH))
        out[code] = [r >> (make_font.CELL_W - WIDTH) for r in make_font.fit_row(rows)[:HEIGHT]]
    return out


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__.strip().splitlines()[-1])
    folder = sys.argv[2] if len(sys.argv) == 3 else DEFAULT_DIR
    latin1 = glyphs(os.path.join(folder, "mplus_f12r.pcf.gz"))
    latin9 = glyphs(os.path.join(folder, "mplus_f12r-euro.pcf.gz"))
    kana = glyphs(os.path.join(folder, "mplus_f12r-jisx0201.pcf.gz"))
    table = {}
    for b in range(0x20, 0x7F):
        table[b] = latin1[b]
    for b in range(0xA1, 0xE0):
        table[b] = kana[b]
    for b in range(0xA0, 0x100):
        table[LATIN_KEY + b] = latin1[b]
    # Windows-1252's letters and signs beyond Latin-1 where ISO 8859-15 has
    # them (the euro sign, S, Z, OE and Y with their marks).
    for b in range(0x80, 0xA0):
        try:
            u = bytes([b]).decode("cp1252")
            nine = u.encode("iso8859-15")[0]
        except (UnicodeDecodeError, UnicodeEncodeError):
            continue
        if nine >= 0xA0 and nine in latin9:
            table[LATIN_KEY + b] = latin9[nine]
    out = b"ZHW1" + struct.pack(">BBH", WIDTH, HEIGHT, len(table))
    for key in sorted(table):
        out += struct.pack(">H", key) + bytes(table[key])
    out += struct.pack(">I", zlib.adler32(out) & 0xFFFFFFFF)
    with open(sys.argv[1], "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main()
