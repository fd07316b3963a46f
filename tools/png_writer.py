"""The one PNG encoder of the data generators: 8-bit truecolour or palette
images, unfiltered, zlib level 9, so every run writes the same bytes.
Standard library only (the generators run without Debian's Python modules)."""
import struct
import zlib


def _chunk(tag, data):
    c = struct.pack(">I", len(data)) + tag + data
    return c + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)


def encode(width, height, rows, palette=None):
    """rows: height byte rows (3 bytes a pixel, or 1 palette index a pixel)."""
    raw = bytearray()
    for row in rows:
        raw.append(0)
        raw.extend(row)
    colour = 3 if palette is not None else 2
    out = b"\x89PNG\r\n\x1a\n"
    out += _chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, colour, 0, 0, 0))
    if palette is not None:
        out += _chunk(b"PLTE", b"".join(bytes(c) for c in palette))
    out += _chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    out += _chunk(b"IEND", b"")
    return out


def write_rgb(path, width, height, pixel):
    """pixel(x, y) gives an (r, g, b) tuple."""
    rows = (b"".join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))
    with open(path, "wb") as f:
        f.write(encode(width, height, rows))


def write_indexed(path, width, height, pixel):
    """pixel(x, y) gives an (r, g, b) tuple. A palette image of the colours in
    the order they first appear (a third of the bytes to inflate of an RGB
    one, the same pixels), or RGB when there are more than 256 of them."""
    colours = {}
    rows = []
    for y in range(height):
        row = bytearray()
        for x in range(width):
            c = tuple(pixel(x, y))
            index = colours.setdefault(c, len(colours))
            if index > 255:
                write_rgb(path, width, height, pixel)
                return
            row.append(index)
        rows.append(bytes(row))
    palette = sorted(colours, key=colours.get)
    with open(path, "wb") as f:
        f.write(encode(width, height, rows, palette))
