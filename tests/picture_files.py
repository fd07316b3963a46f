#!/usr/bin/python3
"""Writes the pictures the picture tests open, by PIL (and ImageMagick where
PIL writes no such file), into OUTDIR:

    picture_files.py OUTDIR [NAME...]

Without names it writes them all. Every picture is a pattern whose look is
known: PATTERNS below says what each holds."""
import os
import struct
import subprocess
import sys
import zlib

from PIL import Image

CONVERT = "/usr/bin/convert"


def quarters(w, h, mode="RGB", colours=((255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 255))):
    """Four quarters: red top left, green top right, blue bottom left,
    white bottom right; a picture whose orientation and centring show."""
    img = Image.new("RGB", (w, h), colours[0])
    img.paste(colours[1], (w // 2, 0, w, h // 2))
    img.paste(colours[2], (0, h // 2, w // 2, h))
    img.paste(colours[3], (w // 2, h // 2, w, h))
    return img.convert(mode) if mode != "RGB" else img


def quarters_p(w, h):
    """Quarters as palette entries 0 to 3: red, green, blue, white."""
    img = Image.new("P", (w, h), 0)
    img.putpalette([255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255])
    img.paste(1, (w // 2, 0, w, h // 2))
    img.paste(2, (0, h // 2, w // 2, h))
    img.paste(3, (w // 2, h // 2, w, h))
    return img


def grey16(w, h):
    """Quarters in grey, 16 bits a pixel, the full range used."""
    return quarters(w, h, "L").convert("I").point(lambda v: v * 257).convert("I;16")


def half_transparent(w, h):
    """Quarters whose right half is half transparent (alpha 128)."""
    img = quarters(w, h, "RGBA")
    alpha = Image.new("L", (w, h), 255)
    alpha.paste(128, (w // 2, 0, w, h))
    img.putalpha(alpha)
    return img


def stripes(w, h):
    """One-pixel black and white columns: every fitted pixel averages them."""
    row = bytes(255 if x % 2 else 0 for x in range(w))
    return Image.frombytes("L", (w, h), row * h).convert("RGB")


def save(img, path, fmt, **kw):
    img.save(path, fmt, **kw)


def convert(img, path, *args, out=None):
    tmp = path + ".src.png"
    img.save(tmp)
    subprocess.check_call([CONVERT, tmp] + list(args) + [out or path])
    os.remove(tmp)


def gif_with_screen(path, frame, screen):
    """A GIF whose first frame is `frame`, its logical screen patched to
    `screen` (w, h): the decoder takes the frame's own size."""
    frame.convert("P").save(path, "GIF")
    with open(path, "r+b") as f:
        f.seek(6)
        f.write(screen[0].to_bytes(2, "little") + screen[1].to_bytes(2, "little"))


def animated(path, w, h):
    frames = [quarters(w, h).convert("P"), Image.new("RGB", (w, h), (0, 0, 0)).convert("P")]
    frames[0].save(path, "GIF", save_all=True, append_images=frames[1:], duration=100, loop=0)


def cut(path, src, keep):
    """The first `keep` bytes of src: a file broken in its data."""
    with open(src, "rb") as f:
        data = f.read()
    with open(path, "wb") as f:
        f.write(data[:keep] if keep > 0 else data[: len(data) // 2])


PATTERNS = {
    # name: (what it holds, writer)
    "rgb.png": ("64x48 quarters", lambda p: save(quarters(64, 48), p, "PNG")),
    "rgba.png": ("400x300 quarters, the right half half transparent", lambda p: save(half_transparent(400, 300), p, "PNG")),
    "grey16.png": ("50x40 16-bit grey", lambda p: save(grey16(50, 40), p, "PNG")),
    "palette.png": ("100x80 palette", lambda p: save(quarters_p(100, 80), p, "PNG")),
    "palette_key.png": ("100x80 palette, entry 0 (red) transparent",
                        lambda p: save(quarters_p(100, 80), p, "PNG", transparency=0)),
    "grey_alpha.png": ("30x20 grey and alpha", lambda p: save(quarters(30, 20, "LA"), p, "PNG")),
    "interlaced.png": ("500x100 quarters, interlaced", lambda p: convert(quarters(500, 100), p, "-interlace", "PNG")),
    "baseline.jpg": ("640x480 quarters", lambda p: save(quarters(640, 480), p, "JPEG", quality=90)),
    "progressive.jpg": ("640x480 quarters, progressive",
                        lambda p: save(quarters(640, 480), p, "JPEG", quality=90, progressive=True)),
    "grey.jpg": ("40x30 grey", lambda p: save(quarters(40, 30, "L"), p, "JPEG")),
    "cmyk.jpg": ("40x30 CMYK", lambda p: save(quarters(40, 30, "CMYK"), p, "JPEG")),
    "rgb24.bmp": ("64x48 quarters, 24-bit", lambda p: save(quarters(64, 48), p, "BMP")),
    "rgba32.bmp": ("64x48 quarters, 32-bit", lambda p: save(quarters(64, 48, "RGBA"), p, "BMP")),
    "palette8.bmp": ("64x48 quarters, 8-bit", lambda p: save(quarters_p(64, 48), p, "BMP")),
    "mono1.bmp": ("64x48, 1-bit", lambda p: save(quarters(64, 48, "1"), p, "BMP")),
    "rle8.bmp": ("640x480 quarters, 8-bit run-length", lambda p: convert(quarters(640, 480), p, "-type", "Palette",
                                                                        "-compress", "RLE", out="BMP3:" + p)),
    "screen_smaller.gif": ("frame 50x40, logical screen 10x10",
                           lambda p: gif_with_screen(p, quarters(50, 40), (10, 10))),
    "screen_larger.gif": ("frame 50x40, logical screen 600x600",
                          lambda p: gif_with_screen(p, quarters(50, 40), (600, 600))),
    "animated.gif": ("640x480, two frames, quarters first", lambda p: animated(p, 640, 480)),
    "stripes.png": ("640x480 one-pixel black and white columns", lambda p: save(stripes(640, 480), p, "PNG")),
    "large.jpg": ("2048x1536 quarters", lambda p: save(quarters(2048, 1536), p, "JPEG", quality=85)),
    "tall.png": ("100x1000 quarters", lambda p: save(quarters(100, 1000), p, "PNG")),
    "refused.png": ("16001x1: a side too long", lambda p: save(Image.new("RGB", (16001, 1)), p, "PNG")),
    "big.png": ("4000x3000 RGBA quarters: over the budget whole, shown fitted",
                lambda p: save(quarters(4000, 3000, "RGBA"), p, "PNG")),
    "huge.png": ("8000x8000 palette quarters", lambda p: save(quarters_p(8000, 8000), p, "PNG")),
    "refused.jpg": ("4000x3000 progressive CMYK: every coefficient held even fitted, over the budget",
                    lambda p: save(Image.new("CMYK", (4000, 3000), (9, 9, 9, 9)), p, "JPEG", progressive=True)),
    "refused.bmp": ("16001x1: a side too long", lambda p: save(Image.new("RGB", (16001, 1)), p, "BMP")),
    "refused.gif": ("8000x6000 frame behind a 10x10 screen: over the budget",
                    lambda p: gif_with_screen(p, Image.new("RGB", (8000, 6000)), (10, 10))),
    "broken.png": ("rgb.png cut in its data", lambda p: cut(p, os.path.join(os.path.dirname(p), "rgb.png"), 0)),
    "broken.jpg": ("a JPEG start and frame, then nothing decodable",
                   lambda p: open(p, "wb").write(bytes.fromhex("ffd8ffc0000b080010001001011100ffda0008010100003f00")
                                                 + b"\x00" * 4)),
    "broken.bmp": ("rgb24.bmp cut in its data", lambda p: cut(p, os.path.join(os.path.dirname(p), "rgb24.bmp"), 0)),
    "broken.gif": ("a GIF header and frame, no image data",
                   lambda p: open(p, "wb").write(b"GIF89a\x04\x00\x04\x00\x00\x00\x00,\x00\x00\x00\x00\x04\x00\x04\x00\x00")),
    "notapicture.jpg": ("text under a picture's name", lambda p: open(p, "w").write("hello, world\n")),
}



def corners(w, h):
    """Grey with a coloured block in each corner: red top left, green top
    right, blue bottom left, white bottom right (a quarter of each side)."""
    img = Image.new("RGB", (w, h), (128, 128, 128))
    bw, bh = w // 4, h // 4
    img.paste((255, 0, 0), (0, 0, bw, bh))
    img.paste((0, 255, 0), (w - bw, 0, w, bh))
    img.paste((0, 0, 255), (0, h - bh, bw, h))
    img.paste((255, 255, 255), (w - bw, h - bh, w, h))
    return img


# How a camera stores an upright picture for each EXIF orientation: the
# inverse of the turn the tag asks for.
STORED_FOR = {1: None, 2: Image.Transpose.FLIP_LEFT_RIGHT, 3: Image.Transpose.ROTATE_180,
              4: Image.Transpose.FLIP_TOP_BOTTOM, 5: Image.Transpose.TRANSPOSE, 6: Image.Transpose.ROTATE_90,
              7: Image.Transpose.TRANSVERSE, 8: Image.Transpose.ROTATE_270}


def oriented(p, orientation):
    """corners(480, 320) as shown, stored turned with its EXIF tag."""
    img = corners(480, 320)
    if STORED_FOR[orientation] is not None:
        img = img.transpose(STORED_FOR[orientation])
    exif = Image.Exif()
    exif[0x0112] = orientation
    img.save(p, "JPEG", quality=90, exif=exif.tobytes())


def segments(data):
    """A JPEG's markers in order: (code, start, end), a scan's end being
    where its entropy-coded data stops."""
    out, i = [], 2
    while i < len(data) - 1:
        code = data[i + 1]
        if code == 0xD9:
            out.append((code, i, i + 2))
            break
        end = i + 2 + int.from_bytes(data[i + 2:i + 4], "big")
        if code == 0xDA:
            while not (data[end] == 0xFF and data[end + 1] not in (0x00,) and not 0xD0 <= data[end + 1] <= 0xD7):
                end += 1
        out.append((code, i, end))
        i = end
    return out


def repeated_scan(p, times):
    """A progressive JPEG whose last scan comes again, times times over."""
    tmp = p + ".src.jpg"
    quarters(640, 480).save(tmp, "JPEG", progressive=True)
    data = open(tmp, "rb").read()
    os.remove(tmp)
    scans = [(a, b) for code, a, b in segments(data) if code == 0xDA]
    a, b = scans[-1]
    open(p, "wb").write(data[:b] + data[a:b] * times + data[b:])


def cmyk(p, adobe):
    """Quarters as CMYK ink. PIL, like Adobe's encoders, stores the inks
    inverted and says so in an APP14 marker; without the marker the inks
    are stored as they are."""
    img = quarters(640, 480).convert("CMYK")
    if adobe:
        img.save(p, "JPEG", quality=95)
        return
    # Inverted before saving, so that PIL's inversion leaves plain inks;
    # then the APP14 marker is taken out.
    Image.eval(img, lambda v: 255 - v).save(p, "JPEG", quality=95)
    data = open(p, "rb").read()
    app14 = [(a, b) for code, a, b in segments(data) if code == 0xEE]
    for a, b in reversed(app14):
        data = data[:a] + data[b:]
    open(p, "wb").write(data)


def cut_of(p, name):
    """Half of another picture of the folder, written first if missing."""
    src = os.path.join(os.path.dirname(p), name)
    if not os.path.exists(src):
        PATTERNS[name][1](src)
    cut(p, src, 0)


def early_eoi(p):
    """A baseline JPEG whose data ends early in an end marker, its frame
    claiming 16000 x 16000: libjpeg would make every missing block."""
    quarters(2048, 1536).save(p, "JPEG", quality=85)
    with open(p, "rb") as f:
        data = bytearray(f.read())
    sof = data.index(b"\xff\xc0")
    data[sof + 5:sof + 9] = (16000).to_bytes(2, "big") * 2
    with open(p, "wb") as f:
        f.write(bytes(data[:data.index(b"\xff\xda") + 3000]) + b"\xff\xd9")


def restart_markers(p):
    """Quarters with a restart marker after every MCU row (cjpeg)."""
    tmp = p + ".ppm"
    quarters(640, 480).save(tmp)
    subprocess.check_call(["cjpeg", "-restart", "1", "-outfile", p, tmp])
    os.remove(tmp)


# Sizes whose fit needs each DCT scale (the scale libjpeg decodes at is the
# smallest still at least the fitted size).
SCALE_SIZES = [(300, 200), (640, 480), (641, 481), (1000, 750), (1272, 954), (1279, 959), (1280, 960), (2560, 1920),
               (6000, 4000)]
for _w, _h in SCALE_SIZES:
    PATTERNS["size%dx%d.jpg" % (_w, _h)] = ("%dx%d quarters" % (_w, _h),
                                           lambda p, w=_w, h=_h: quarters(w, h).save(p, "JPEG", quality=75))
for _o in range(1, 9):
    PATTERNS["orientation%d.jpg" % _o] = ("corners, stored for EXIF orientation %d" % _o,
                                         lambda p, o=_o: oriented(p, o))
def png_chunk(kind, body, crc=None):
    c = zlib.crc32(kind + body) if crc is None else crc
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", c)


def png_file(w, h, colour_type, chunks):
    ihdr = struct.pack(">IIBBBBB", w, h, 8, colour_type, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", ihdr) + b"".join(chunks) + png_chunk(b"IEND", b"")


def png_long_tail(p):
    """A 1 x 1 white PNG whose image data goes on with 200 MB of compressed
    zeros, the data chunk's CRC wrong: a decoder reading more than the one
    row needs spends the time and then finds the damage."""
    z = zlib.compressobj(9)
    data = z.compress(b"\x00\xff\xff\xff")
    zeros = bytes(1 << 20)
    for _ in range(200):
        data += z.compress(zeros)
    data += z.flush()
    open(p, "wb").write(png_file(1, 1, 2, [png_chunk(b"IDAT", data, crc=0)]))


def png_trns_past_end(p):
    """A grey PNG whose tRNS chunk claims 1000 bytes and the file ends."""
    open(p, "wb").write(b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", struct.pack(">IIBBBBB", 4, 4, 8, 0, 0, 0, 0))
                        + struct.pack(">I", 1000) + b"tRNS\x00\x01")


def grey_trns(p):
    """8-bit grey 64 x 48, left half 200, right half 0 made see-through by
    a tRNS chunk: grey on the left, black on the right."""
    img = Image.new("L", (64, 48), 200)
    img.paste(0, (32, 0, 64, 48))
    img.save(p, "PNG", transparency=0)


PATTERNS.update({
    "lzw13.gif": ("28 bytes: a 1x1 frame of LZW code size 13, then a cut extension",
                  lambda p: open(p, "wb").write(b"GIF89a\x01\x00\x01\x00\x00\x00\x00"
                                                b",\x00\x00\x00\x00\x01\x00\x01\x00\x00\x0d!\xf9\x04\x01")),
    "long_tail.png": ("1x1 white, then 200 MB of zeros in its data, CRC wrong", png_long_tail),
    "trns_past_end.png": ("grey 4x4 whose tRNS claims more than the file holds", png_trns_past_end),
    "grey_trns.png": ("64x48 grey 200 and see-through 0 (tRNS)", grey_trns),
    "cmyk_adobe.jpg": ("640x480 quarters in inverted (Adobe) CMYK", lambda p: cmyk(p, True)),
    "cmyk_plain.jpg": ("640x480 quarters in plain CMYK, no APP14", lambda p: cmyk(p, False)),
    "restart.jpg": ("640x480 quarters, a restart marker every MCU row", restart_markers),
    "scans.jpg": ("640x480 progressive, its last scan 2000 times over", lambda p: repeated_scan(p, 2000)),
    "cut.jpg": ("large.jpg cut at half its bytes",
                lambda p: cut_of(p, "large.jpg")),
    "prog_fit.jpg": ("2560x1920 quarters, progressive 4:2:0 (18 MB of coefficients): fitted from its DC",
                     lambda p: save(quarters(2560, 1920), p, "JPEG", quality=85, progressive=True)),
    "prog_grey.jpg": ("4000x3000 grey quarters, progressive: fitted from its DC",
                      lambda p: save(quarters(4000, 3000, "L"), p, "JPEG", quality=85, progressive=True)),
    "prog_reduced.jpg": ("2000x1500 quarters, progressive 4:4:4: its fit's coefficients over the budget",
                         lambda p: save(quarters(2000, 1500), p, "JPEG", quality=85, progressive=True,
                                        subsampling=0)),
    "prog_coefs.jpg": ("1800x1350 quarters, progressive 4:2:0: 4.9 MB of luma coefficients in one piece",
                       lambda p: save(quarters(1800, 1350), p, "JPEG", quality=85, progressive=True)),
    "wide.png": ("2000x1500 quarters: its 1:1 is 6 MB", lambda p: save(quarters(2000, 1500), p, "PNG")),
    "ceiling.gif": ("2000x2100 quarters: a 4.2 MB surface", lambda p: save(quarters(2000, 2100).convert("P"), p, "GIF")),
    "early_eoi.jpg": ("large.jpg's first 3000 bytes claiming 16000x16000, then an end marker", early_eoi),
    # Turned and zoomed: fit 320 x 240, then 1:2 (500 x 375) and 1:1.
    "turn.png": ("1000x750 quarters", lambda p: save(quarters(1000, 750), p, "PNG")),
    "turn_interlaced.png": ("1000x750 quarters, interlaced",
                            lambda p: convert(quarters(1000, 750), p, "-interlace", "PNG")),
    "turn.bmp": ("1000x750 quarters, 24-bit", lambda p: save(quarters(1000, 750), p, "BMP")),
    "turn.gif": ("1000x750 palette quarters", lambda p: save(quarters_p(1000, 750), p, "GIF")),
    # Zoom levels of the formats held whole: fit, 1:4, 1:2, 1:1.
    "levels.bmp": ("2000x1500 palette quarters, 8-bit", lambda p: save(quarters_p(2000, 1500), p, "BMP")),
    "levels.gif": ("2000x1500 palette quarters", lambda p: save(quarters_p(2000, 1500), p, "GIF")),
    "turn_large.gif": ("3000x1500 palette quarters: 4.5 MB whole, its turned 1:1 another 9 MB",
                       lambda p: save(quarters_p(3000, 1500), p, "GIF")),
})

# Pictures others are made from come first.
ORDER = ["rgb.png", "rgb24.bmp"] + [n for n in PATTERNS if n not in ("rgb.png", "rgb24.bmp")]


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    names = sys.argv[2:] or ORDER
    for name in names:
        path = os.path.join(out, name)
        for dep in ("rgb.png", "rgb24.bmp"):
            if name.startswith("broken") and not os.path.exists(os.path.join(out, dep)):
                PATTERNS[dep][1](os.path.join(out, dep))
        PATTERNS[name][1](path)


if __name__ == "__main__":
    main()
