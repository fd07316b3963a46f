#!/usr/bin/python3
"""Writes the pictures the picture tests open, by PIL (and ImageMagick where
PIL writes no such file), into OUTDIR:

    picture_files.py OUTDIR [NAME...]

Without names it writes them all. Every picture is a pattern whose look is
known: PATTERNS below says what each holds."""
import os
import subprocess
import sys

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
    "refused.png": ("4000x3000 RGBA: over the budget",
                    lambda p: save(Image.new("RGBA", (4000, 3000), (9, 9, 9, 255)), p, "PNG")),
    "refused.jpg": ("4000x3000 progressive: over the budget",
                    lambda p: save(Image.new("RGB", (4000, 3000), (9, 9, 9)), p, "JPEG", progressive=True)),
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
