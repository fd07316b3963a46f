#!/usr/bin/python3
"""Draws the glyph atlas font.dat from the M+ 12-dot Japanese bitmap font
(xfonts-mplus, mplus_j12r, JIS X 0208 encoded), via pcf2bdf.

The atlas is a PNG of 12 x 13 cells, 32 to a row, on black (the colour key).
It holds three colours, so its pixels take 2 bits. The deflate stream is
fully flushed after each row of cells, and a private chunk "ceLL" (before
the image data) gives where each row of cells starts in it: a reader can
inflate any row of cells alone, and any PNG decoder still reads the file as
an ordinary image (it skips the chunk). ceLL holds the pixel rows of a row
of cells (2 bytes); a check of the image data chunk, cheaper to compute than
its CRC: the sum of the chunk's 32-bit little-endian words (length, type,
data and CRC; the last word padded with zero bytes) and the sum of those
sums, modulo 2^32 (4 bytes each); then for each
row of cells the offset of its first byte in the zlib stream of the image
data (4 bytes each). All big-endian.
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
import struct
import subprocess
import sys
import zlib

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
DEPTH = 2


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


def chunk(tag, data):
    c = struct.pack(">I", len(data)) + tag + data
    return c + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)


def pack_row(indices):
    """Palette indices to DEPTH-bit pixels, the leftmost in the high bits."""
    per = 8 // DEPTH
    out = bytearray()
    for i in range(0, len(indices), per):
        v = 0
        for k in range(per):
            v = v << DEPTH | (indices[i + k] if i + k < len(indices) else 0)
        out.append(v)
    return bytes(out)


def png(width, height, pixels):
    """Unfiltered rows, zlib level 9, a full flush after each row of cells
    (CELL_H pixel rows) and their offsets in the ceLL chunk."""
    z = zlib.compressobj(9, zlib.DEFLATED, 15, 9, zlib.Z_DEFAULT_STRATEGY)
    stream = bytearray()
    offsets = []
    for y in range(height):
        if y % CELL_H == 0:
            stream += z.flush(zlib.Z_FULL_FLUSH) if y > 0 else b""
            # The first row of cells starts after the two zlib header bytes.
            offsets.append(max(len(stream), 2))
        stream += z.compress(b"\0" + pack_row(pixels[y * width:(y + 1) * width]))
    stream += z.flush()
    # The check of the image data chunk (length, type, data and CRC): the sum
    # of its 32-bit little-endian words (the last padded with zero bytes) and
    # the sum of those sums, mod 2^32.
    idat = chunk(b"IDAT", bytes(stream))
    padded = idat + b"\0" * (-len(idat) % 4)
    a = b = 0
    for (w,) in struct.iter_unpack("<I", padded):
        a = (a + w) & 0xFFFFFFFF
        b = (b + a) & 0xFFFFFFFF
    index = struct.pack(">HII", CELL_H, a, b) + b"".join(struct.pack(">I", o) for o in offsets)
    out = b"\x89PNG\r\n\x1a\n"
    out += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, DEPTH, 3, 0, 0, 0))
    out += chunk(b"PLTE", b"".join(bytes(c) for c in PALETTE))
    out += chunk(b"ceLL", index)
    out += idat
    out += chunk(b"IEND", b"")
    return out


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
