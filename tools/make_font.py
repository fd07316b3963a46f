#!/usr/bin/python3
"""Draws the glyph atlas font.dat from the M+ 12-dot Japanese bitmap font
(xfonts-mplus, mplus_j12r, JIS X 0208 encoded), via pcf2bdf.

The atlas is a PNG of 12 x 13 cells, 32 to a row, on black (the colour key).
Cell numbering: the double-byte Shift-JIS characters that have a glyph (JIS
X 0208 and the NEC special row, lead bytes 0x81-0xEA) in code order, cell p
for the p-th of them up to the last hiragana, p + 1 from the first katakana
on (cell 292 stays empty).

Glyphs are light with a dark shadow to the right and below, so they stay
readable on light and dark skins; the shadow is dark blue-grey, not black,
or the colour key would punch it out again.

Text rows are 12 lines apart and a row's redraw clears exactly its 12 lines,
so a cell's 13th line would be wiped by the row below: everything, shadow
included, is kept in the first 12 lines and the 13th stays black. The font
is 13 dots high (ascent 11, descent 2); the few glyphs that reach its last
dot (descenders of g j p q y Q, brackets, vertical bars, box drawing) lose
one line near the bottom: the lowest that repeats the line above it (a
straight stroke gets one dot shorter), else the last two are merged.

Standard library only; the output is byte for byte the same on every run.

usage: make_font.py OUT.png [FONT.pcf.gz]
"""
import re
import subprocess
import sys

import png_writer

DEFAULT_FONT = "/usr/share/fonts/X11/misc/mplus_j12r.pcf.gz"
CELL_W, CELL_H, COLUMNS = 12, 13, 32
# Lines of a cell that a row of text owns on screen.
ROW_H = 12
# The font's baseline line (ascent 11): a glyph too tall for a row loses a
# repeated line from just above it down, never one higher up.
BASELINE = 10
FIRST_KATAKANA = 0x8340
# Palette: 0 background (the colour key), 1 shadow, 2 glyph.
PALETTE = [(0, 0, 0), (24, 24, 40), (248, 248, 240)]


def glyph_codes():
    """Shift-JIS codes that get a cell, in cell order: every double-byte code
    of the cp932 codec with a lead byte up to 0xEA (JIS X 0208 and the NEC
    special row; the extensions behind 0xEA have no glyphs)."""
    codes = []
    for lead in range(0x81, 0xEB):
        if 0xA0 <= lead < 0xE0:
            continue
        for trail in range(0x40, 0xFD):
            if trail == 0x7F:
                continue
            try:
                if len(bytes([lead, trail]).decode("cp932")) == 1:
                    codes.append(lead << 8 | trail)
            except UnicodeDecodeError:
                pass
    return codes


def sjis_to_jis(code):
    lead, trail = code >> 8, code & 0xFF
    row = (lead - 0x70 if lead < 0xA0 else lead - 0xB0) * 2
    if trail >= 0x9F:
        col = trail - 0x7E
    else:
        row -= 1
        col = trail - (0x1F if trail < 0x7F else 0x20)
    return row << 8 | col


def read_bdf(text):
    """JIS code -> 13 rows of 12-bit masks (bit 11 = leftmost pixel)."""
    m = re.search(r"^FONT_ASCENT (\d+)$", text, re.M)
    ascent = int(m.group(1))
    glyphs = {}
    for g in re.finditer(r"^ENCODING (\d+)$(.*?)^BITMAP$(.*?)^ENDCHAR$", text, re.M | re.S):
        bbx = re.search(r"^BBX (-?\d+) (-?\d+) (-?\d+) (-?\d+)$", g.group(2), re.M)
        w, h, ox, oy = (int(v) for v in bbx.groups())
        lines = g.group(3).split()
        rows = [0] * CELL_H
        top = ascent - (oy + h)
        nbits = len(lines[0]) * 4 if lines else 0
        for i, line in enumerate(lines):
            y = top + i
            if not 0 <= y < CELL_H:
                continue
            bits = int(line, 16)
            for x in range(w):
                if bits >> (nbits - 1 - x) & 1 and 0 <= ox + x < CELL_W:
                    rows[y] |= 1 << (CELL_W - 1 - (ox + x))
        glyphs[int(g.group(1))] = rows
    return glyphs


def fit_row(rows):
    """Fits a glyph of CELL_H lines into ROW_H lines. No line higher than
    the one just above the baseline goes, so letters keep their x-height and
    tops line up with their neighbours."""
    rows = list(rows)
    while len(rows) > ROW_H and not rows[-1]:
        rows.pop()
    while len(rows) > ROW_H:
        for k in range(len(rows) - 1, BASELINE - 2, -1):
            if rows[k] == rows[k - 1]:
                del rows[k]
                break
        else:
            last = rows.pop()
            rows[-1] |= last
    return rows + [0] * (CELL_H - len(rows))


def png(width, height, pixels):
    rows = (pixels[y * width:(y + 1) * width] for y in range(height))
    return png_writer.encode(width, height, rows, PALETTE)


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__.strip().splitlines()[-1])
    font = sys.argv[2] if len(sys.argv) == 3 else DEFAULT_FONT
    bdf = subprocess.run(["pcf2bdf", font], check=True, stdout=subprocess.PIPE).stdout
    glyphs = read_bdf(bdf.decode("latin-1"))

    codes = glyph_codes()
    if len(codes) != 6962:
        sys.exit("make_font: the cp932 codec gave %d glyph codes, not 6962" % len(codes))
    cells = len(codes) + 1
    rows_of_cells = (cells + COLUMNS - 1) // COLUMNS
    width, height = CELL_W * COLUMNS, CELL_H * rows_of_cells
    pixels = bytearray(width * height)
    missing = []
    for p, code in enumerate(codes):
        cell = p if code < FIRST_KATAKANA else p + 1
        rows = glyphs.get(sjis_to_jis(code))
        if rows is None:
            missing.append(code)
            continue
        rows = fit_row(rows)
        cx, cy = CELL_W * (cell % COLUMNS), CELL_H * (cell // COLUMNS)
        # The shadow below the last line falls outside the row and is dropped.
        for y in range(ROW_H):
            for x in range(CELL_W):
                ink = rows[y] >> (CELL_W - 1 - x) & 1
                # Shadow where a neighbour up or to the left is ink.
                shade = (x > 0 and rows[y] >> (CELL_W - x) & 1) or \
                        (y > 0 and rows[y - 1] >> (CELL_W - 1 - x) & 1) or \
                        (x > 0 and y > 0 and rows[y - 1] >> (CELL_W - x) & 1)
                if ink or shade:
                    pixels[(cy + y) * width + cx + x] = 2 if ink else 1
    if missing:
        sys.exit("make_font: no glyph for %d codes, first 0x%04X" % (len(missing), missing[0]))
    with open(sys.argv[1], "wb") as f:
        f.write(png(width, height, pixels))


if __name__ == "__main__":
    main()
