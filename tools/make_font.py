#!/usr/bin/python3
"""Draws the glyph atlas font.dat from the M+ 12-dot Japanese bitmap font
(xfonts-mplus, mplus_j12r, JIS X 0208 encoded), via pcf2bdf.

The atlas is a PNG of 12 x 13 cells, 32 to a row, on black (the colour key).
It holds three colours, so its pixels take 2 bits. Each row of cells is a
deflate block of its own on a byte boundary that refers to nothing before
it, every block with the same Huffman code (so a reader builds its tables
once; tools/deflate_blocks.py). Any PNG decoder reads the file as an
ordinary image and skips the two private chunks before the image data:
"ceLL" lets a reader inflate any row of cells alone. It holds the pixel rows
of a row of cells (2 bytes); a check of the image data chunk, cheaper to
compute than its CRC: the sum of the chunk's 32-bit little-endian words
(length, type, data and CRC; the last word padded with zero bytes) and the
sum of those sums, modulo 2^32 (4 bytes each); then for each row of cells
the offset of its first byte in the zlib stream of the image data (4 bytes
each). "glYF" holds copies of the cells that the interface's own texts
(src/display/texts.txt) need below the rows of cells up to the last
katakana, which a reader decodes at start: every interface text then shows
without another row of cells inflated. It holds their count, then each
cell's number and its 13 lines of packed pixels (3 bytes each, as they lie
in the image's rows), then up to 3 zero bytes that put the image data chunk
on a 4-byte boundary of the file. All big-endian.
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
import os
import re
import struct
import subprocess
import sys
import zlib

import deflate_blocks
import make_texts

DEFAULT_FONT = "/usr/share/fonts/X11/misc/mplus_j12r.pcf.gz"
# The interface's own texts: their glyphs below the rows of cells a reader
# decodes first are copied into the glYF chunk.
TEXTS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src", "display", "texts.txt")
# The rows of cells up to the last katakana (cell 378), which a reader
# decodes at start anyway.
START_CELL_ROWS = 378 // 32 + 1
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
LITERAL_CODE_BITS, DISTANCE_CODE_BITS = 10, 8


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


def interface_cells(codes):
    """Cells of the double-byte characters of the interface texts that lie
    below the rows decoded at start, in order."""
    rev = make_texts.reverse_table()
    cell_of = {}
    for p, code in enumerate(codes):
        cell_of[code] = p if code < FIRST_KATAKANA else p + 1
    cells = set()
    for _, _, _, body in make_texts.parse(TEXTS):
        for text, where in (body if isinstance(body, list) else [body]):
            data = make_texts.encode(text, rev, where)
            i = 0
            while i < len(data):
                if data[i] < 0x80 or 0xA0 <= data[i] < 0xE0:
                    i += 1
                    continue
                cell = cell_of.get(data[i] << 8 | data[i + 1])
                if cell is not None and cell // COLUMNS >= START_CELL_ROWS:
                    cells.add(cell)
                i += 2
    return sorted(cells)


def glyph_chunk(width, pixels, cells):
    """glYF: the count of cells (2 bytes), then for each its number (2
    bytes) and its CELL_H lines of packed pixels (CELL_W * DEPTH / 8 bytes
    each, as they lie in the image's rows). Big-endian."""
    out = struct.pack(">H", len(cells))
    for cell in cells:
        cx, cy = CELL_W * (cell % COLUMNS), CELL_H * (cell // COLUMNS)
        out += struct.pack(">H", cell)
        for y in range(cy, cy + CELL_H):
            out += pack_row(pixels[y * width + cx:y * width + cx + CELL_W])
    return out


def png(width, height, pixels, cells):
    """Unfiltered rows; each row of cells (CELL_H pixel rows) one deflate
    block of the same Huffman code that refers to nothing before it, on a
    byte boundary (tools/deflate_blocks.py), and their offsets in the ceLL
    chunk."""
    pieces = []
    for y0 in range(0, height, CELL_H):
        pieces.append(b"".join(b"\0" + pack_row(pixels[y * width:(y + 1) * width])
                               for y in range(y0, min(y0 + CELL_H, height))))
    # Codes of at most 10 bits (8 for distances): a reader's one-level tables.
    body, starts = deflate_blocks.encode(pieces, LITERAL_CODE_BITS, DISTANCE_CODE_BITS)
    raw = b"".join(pieces)
    stream = b"\x78\xda" + body + struct.pack(">I", zlib.adler32(raw) & 0xFFFFFFFF)
    # The first row of cells starts after the two zlib header bytes.
    offsets = [2 + o for o in starts]
    # Any inflater reads it whole, and each row of cells alone.
    if zlib.decompress(stream) != raw:
        sys.exit("make_font: the image data does not inflate to the rows")
    for k, o in enumerate(offsets):
        if zlib.decompressobj(-15).decompress(stream[o:])[:len(pieces[k])] != pieces[k]:
            sys.exit("make_font: row of cells %d does not inflate alone" % k)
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
    cells_data = glyph_chunk(width, pixels, cells)
    # Zero bytes after the cells put the image data chunk on a 4-byte
    # boundary of the file, where a reader sums its words with word loads.
    cells_data += b"\0" * (-(len(out) + 12 + len(cells_data)) % 4)
    out += chunk(b"glYF", cells_data)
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
        f.write(png(width, height, pixels, interface_cells(codes)))


if __name__ == "__main__":
    main()
