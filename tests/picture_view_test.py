#!/usr/bin/python3
"""Replays of the viewer's picture view through the real binary.

usage: picture_view_test.py RUN_DIR SOURCE_DIR   (RUN_DIR holds the viewer)

The pictures come from tests/picture_files.py. Each case replays a pad
script on the dummy driver and reads the trace (`picture PATH`,
`picture-header FORMAT W H BYTES`, `picture-shown MODE X Y W H [FROMX
FROMY]`, `picture-failed WHY`, `text`, `exec`) and the frames it shot.
ZENTORA_SHOTS=DIR also writes screenshots there for a person to look at.
"""
import os
import shutil
import stat
import subprocess
import sys
import tempfile

from PIL import Image

RUN, SRC = sys.argv[1], sys.argv[2]
# The viewer's file name in the run folder (CMakeLists.txt sets it).
VIEWER = os.environ.get("ZENTORA_VIEWER_FILE", "view.elf")
failures = []


def check(cond, what):
    if not cond:
        failures.append(what)
        print("FAIL: " + what)


FILES = tempfile.mkdtemp(prefix="zentora-pictures-")
subprocess.check_call(["/usr/bin/python3", os.path.join(SRC, "tests/picture_files.py"), FILES])


class Viewer:
    def __init__(self):
        self.dir = tempfile.mkdtemp(prefix="zentora-picture-")
        self.run_dir = os.path.join(self.dir, "run")
        os.makedirs(self.run_dir)
        for name in ("font.dat", VIEWER):
            shutil.copy(os.path.join(RUN, name), self.run_dir)
        shutil.copytree(os.path.join(RUN, "skin"), os.path.join(self.run_dir, "skin"))
        # ZENTORA to go back to: the replay traces the exec and ends.
        back = os.path.join(self.run_dir, "zentora.gpe")
        with open(back, "w") as f:
            f.write("#!/bin/sh\nexit 0\n")
        os.chmod(back, stat.S_IRWXU)
        self.root = os.path.join(self.dir, "root")
        self.folder = os.path.join(self.root, "mnt/sd/photos")
        os.makedirs(self.folder)
        self.language(1)

    def language(self, lang):
        with open(os.path.join(self.run_dir, "zentora.sav"), "wb") as f:
            f.write(bytes([lang, 0, 0]))

    def put(self, name, source=None):
        """Copies a picture of picture_files.py into the folder, as name."""
        shutil.copy(os.path.join(FILES, source or name), os.path.join(self.folder, name))

    def start(self, name, script):
        pad = os.path.join(self.dir, "pad")
        trace = os.path.join(self.dir, "trace")
        with open(pad, "w") as f:
            f.write(script)
        e = {k: v for k, v in os.environ.items() if not k.startswith("ZENTORA_") and k != "DISPLAY"}
        e.update(SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy", ZENTORA_PAD=pad, ZENTORA_TRACE=trace,
                 ZENTORA_ROOT=self.root)
        if os.path.exists(trace):
            os.remove(trace)
        p = subprocess.run(["./" + VIEWER, os.path.join(self.folder, name)], cwd=self.run_dir, env=e,
                           capture_output=True, timeout=300)
        self.status = p.returncode
        self.stderr = p.stderr.decode("utf-8", "replace")
        with open(trace, encoding="utf-8") as f:
            self.trace = f.read().splitlines()
        return self.trace

    def shot(self, name):
        return os.path.join(self.dir, name)

    def close(self):
        shutil.rmtree(self.dir, ignore_errors=True)


def fields(trace, kind):
    return [l.split("\t")[1:] for l in trace if l.split("\t")[0] == kind]


def shown(trace):
    return [" ".join(f) for f in fields(trace, "picture-shown")]


def texts(trace):
    return [l.split("\t")[3] for l in trace if l.startswith("text\t")]


def ended(v):
    """Back to ZENTORA with status 0: the exec, then the end of the replay."""
    return v.status == 0 and v.trace[-2:] == ["exec\t%s\tzentora.gpe\tzentora.gpe" % v.run_dir, "exit\t0"]


def pixel(path, x, y):
    return Image.open(path).convert("RGB").getpixel((x, y))


def near(rgb, want, slack=12):
    return all(abs(a - b) <= slack for a, b in zip(rgb, want))


RED, GREEN, BLUE, WHITE, BLACK = (255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 255), (0, 0, 0)

v = Viewer()

# --- Every format, small (1:1, centred) and large (fitted, aspect kept,
# centred): where it lands on screen, and the quarters where they belong.
# (file, format, size, what picture-shown says)
SHOWN = [
    ("rgb.png", "png", "64 48", "fit 128 96 64 48 0 0"),
    ("grey.jpg", "jpeg", "40 30", "fit 140 105 40 30 0 0"),
    ("rgb24.bmp", "bmp", "64 48", "fit 128 96 64 48 0 0"),
    ("screen_larger.gif", "gif", "50 40", "fit 135 100 50 40 0 0"),
    ("large.jpg", "jpeg", "2048 1536", "fit 0 0 320 240"),
    ("rgba.png", "png", "400 300", "fit 0 0 320 240"),
    ("rle8.bmp", "bmp", "640 480", "fit 0 0 320 240"),
    ("animated.gif", "gif", "640 480", "fit 0 0 320 240"),
    ("progressive.jpg", "jpeg", "640 480", "fit 0 0 320 240"),
    ("interlaced.png", "png", "500 100", "fit 0 88 320 64"),
    ("tall.png", "png", "100 1000", "fit 148 0 24 240"),
]
for name, fmt, size, where in SHOWN:
    v.put(name)
    shot = v.shot("s.bmp")
    v.start(name, "-\nshot %s\nA\n-\n" % shot)
    header = fields(v.trace, "picture-header")
    check(header and header[0][:3] == [fmt] + size.split(), "%s: header %s" % (name, header))
    check(shown(v.trace) == [where], "%s: shown %s, not %s" % (name, shown(v.trace), where))
    check(ended(v), "%s: did not end by starting ZENTORA (%d, %s)" % (name, v.status, v.trace[-2:]))
    x, y, w, h = [int(n) for n in where.split()[1:5]]
    if name in ("grey.jpg", "tall.png"):
        os.remove(os.path.join(v.folder, name))
        continue  # grey quarters; too narrow for the checks below
    colours = [RED, GREEN, BLUE, WHITE]
    if name == "rgba.png":
        colours = [RED, (0, 128, 0), BLUE, (128, 128, 128)]  # the right half at alpha 128, over black
    for q, (fx, fy) in enumerate([(1, 1), (3, 1), (1, 3), (3, 3)]):
        got = pixel(shot, x + fx * w // 4, y + fy * h // 4)
        check(near(got, colours[q]), "%s: quarter %d is %s, not %s" % (name, q, got, colours[q]))
    # Black around the picture, when it leaves room.
    if x > 0 or y > 0:
        check(pixel(shot, x - 1 if x > 0 else 0, y - 1 if y > 0 else 0) == BLACK, "%s: not black around" % name)
    os.remove(os.path.join(v.folder, name))

# --- Averaged, not picked: one-pixel black and white columns fitted to half
# their width are mid grey all over; a scaler that takes one pixel in two
# shows black or white columns.
v.put("stripes.png")
shot = v.shot("stripes.bmp")
v.start("stripes.png", "-\nshot %s\n" % shot)
img = Image.open(shot).convert("RGB")
greys = set(img.getpixel((x, y)) for x in range(0, 320, 7) for y in range(0, 240, 11))
check(all(near(g, (128, 128, 128), 6) for g in greys), "stripes: fitted columns not averaged: %s" % sorted(greys)[:5])
os.remove(os.path.join(v.folder, "stripes.png"))

# --- Refused before decoding (no loading line, nothing shown) with the
# size and the limit, and broken files, each format; then back to ZENTORA.
FAILED = [
    ("refused.png", "too-large", ["TOO LARGE TO SHOW", "4000x3000 46MB (LIMIT 34MB)"]),
    ("refused.jpg", "too-large", ["TOO LARGE TO SHOW", "4000x3000 69MB (LIMIT 34MB)"]),
    ("refused.bmp", "too-large", ["TOO LARGE TO SHOW", "16001x1 (SIDE LIMIT 16000)"]),
    ("refused.gif", "too-large", ["TOO LARGE TO SHOW", "8000x6000 46MB (LIMIT 34MB)"]),
    ("broken.png", "decode", ["BROKEN PICTURE"]),
    ("broken.jpg", "decode", ["BROKEN PICTURE"]),
    ("broken.bmp", "decode", ["BROKEN PICTURE"]),
    ("broken.gif", "decode", ["BROKEN PICTURE"]),
    ("notapicture.jpg", "unknown", ["UNKNOWN PICTURE FORMAT"]),
]
for name, why, message in FAILED:
    v.put(name)
    v.start(name, "-\n")
    check(fields(v.trace, "picture-failed") == [[why]], "%s: failed %s" % (name, fields(v.trace, "picture-failed")))
    check(texts(v.trace)[-len(message):] == message, "%s: says %s" % (name, texts(v.trace)))
    check(("LOADING" in texts(v.trace)) == (why == "decode"), "%s: loading line" % name)
    check(shown(v.trace) == [], "%s: shown" % name)
    check("delay\t2500" in v.trace, "%s: message not held" % name)
    check(ended(v), "%s: did not end by starting ZENTORA" % name)
    os.remove(os.path.join(v.folder, name))
# Not a picture's file at all: empty, a folder, gone.
open(os.path.join(v.folder, "empty.png"), "w").close()
os.mkdir(os.path.join(v.folder, "folder.png"))
for name, why, message in [("empty.png", "empty", "EMPTY FILE"), ("folder.png", "folder", "CAN'T SHOW A FOLDER"),
                           ("gone.png", "open", "CAN'T OPEN FILE")]:
    v.start(name, "-\n")
    check(fields(v.trace, "picture-failed") == [[why]] and texts(v.trace)[-1] == message and ended(v),
          "%s: %s %s" % (name, fields(v.trace, "picture-failed"), texts(v.trace)))
# A path longer than the viewer's 499 bytes: cut, it would be a folder.
deep = os.path.join("d" * 57, *(["e" * 60] * 7))
check(len("/mnt/sd/photos/" + deep) == 499, "the deep folder is not 499 bytes")
os.makedirs(os.path.join(v.folder, deep))
shutil.copy(os.path.join(FILES, "rgb.png"), os.path.join(v.folder, deep, "rgb.png"))
v.start(os.path.join(deep, "rgb.png"), "-\n")
check(fields(v.trace, "picture-failed") == [["open"]] and texts(v.trace)[-2:] == ["rgb.png", "CAN'T OPEN FILE"]
      and ended(v), "a 507-byte path: %s %s" % (fields(v.trace, "picture-failed"), texts(v.trace)))
shutil.rmtree(os.path.join(v.folder, "d" * 57))
os.remove(os.path.join(v.folder, "empty.png"))
os.rmdir(os.path.join(v.folder, "folder.png"))
# Japanese.
v.language(0)
v.put("refused.png")
v.start("refused.png", "-\n")
check(texts(v.trace)[-2:] == ["大きすぎて表示できません", "4000x3000 46MB(上限34MB)"], "Japanese: %s" % texts(v.trace))
os.remove(os.path.join(v.folder, "refused.png"))
v.language(1)

# --- Fit and 1:1: B switches, the arrows pan half a screen and stop at the
# edges, Left and Right pan in 1:1 instead of browsing.
v.put("b.jpg", "large.jpg")
v.put("a.png", "rgb.png")
v.start("b.jpg", "B\n-\nRight\n-\nRight\n-\nRight\n-\nRight\n-\nRight\n-\nRight\n-\nRight\n-\nDown\n-\nDown\n-\nDown\n-\n"
        "Down\n-\nDown\n-\nDown\n-\nDown\n-\nUp\n-\nLeft\n-\nB\n-\nUp\n-\nDown\n-\nB\n-\n")
check(shown(v.trace) == ["fit 0 0 320 240",
                         "1:1 0 0 320 240 864 648", "1:1 0 0 320 240 1024 648", "1:1 0 0 320 240 1184 648",
                         "1:1 0 0 320 240 1344 648", "1:1 0 0 320 240 1504 648", "1:1 0 0 320 240 1664 648",
                         "1:1 0 0 320 240 1728 648",  # the right edge; the next Right changes nothing
                         "1:1 0 0 320 240 1728 768", "1:1 0 0 320 240 1728 888", "1:1 0 0 320 240 1728 1008",
                         "1:1 0 0 320 240 1728 1128", "1:1 0 0 320 240 1728 1248", "1:1 0 0 320 240 1728 1296",
                         "1:1 0 0 320 240 1728 1176", "1:1 0 0 320 240 1568 1176",
                         "fit 0 0 320 240",  # Up and Down do nothing in the fit view
                         "1:1 0 0 320 240 1568 1176"],  # back in 1:1 where it was
      "fit and 1:1: %s" % shown(v.trace))
check(len(fields(v.trace, "picture")) == 1, "1:1 arrows browsed")
# A small picture in 1:1: centred, nothing to pan.
v.start("a.png", "B\n-\nRight\n-\nDown\n-\n")
check(shown(v.trace) == ["fit 128 96 64 48 0 0", "1:1 128 96 64 48 0 0"], "small 1:1: %s" % shown(v.trace))

# --- Browsing a folder by name with Left and Right in the fit view: only
# pictures (not the text, not a folder named like a picture, not a dot
# file), stopping at either end; a broken one says so and browsing goes on.
v.put("c.gif", "broken.gif")
v.put("d.bmp", "rgb24.bmp")
v.put(".e.png", "rgb.png")
open(os.path.join(v.folder, "c.txt"), "w").write("text\n")
os.mkdir(os.path.join(v.folder, "cc.png"))
v.start("b.jpg", "Right\n-\nRight\n-\nRight\n-\nLeft\n-\nLeft\n-\nLeft\n-\nLeft\n-\nHelp\n-\nA\n-\n")
paths = [f[0] for f in fields(v.trace, "picture")]
check(paths == ["/mnt/sd/photos/" + n for n in ("b.jpg", "c.gif", "d.bmp", "c.gif", "b.jpg", "a.png")],
      "browsing: %s" % paths)
check(fields(v.trace, "picture-failed") == [["decode"], ["decode"]], "browsing: broken c.gif not told")
check("64x48 PNG 1/4 FIT" in texts(v.trace), "browsing: help's line %s" % texts(v.trace)[-3:])
check(ended(v), "browsing: did not end")
# START ends too.
v.start("a.png", "Start\n-\nB\n-\n")
check(ended(v) and shown(v.trace) == ["fit 128 96 64 48 0 0"], "START: %s" % v.trace[-3:])

# --- Screenshots for a person to look at.
shots = os.environ.get("ZENTORA_SHOTS")
if shots:
    os.makedirs(shots, exist_ok=True)
    for name in ("large.jpg", "rgba.png", "tall.png", "stripes.png", "refused.png"):
        v.put(name)
    v.start("large.jpg", "-\nshot {0}/picture-fit.bmp\nB\n-\nRight\n-\nshot {0}/picture-1to1.bmp\n"
            "Help\nshot {0}/picture-help-en.bmp\n-\n".format(shots))
    v.start("tall.png", "-\nshot {0}/picture-tall.bmp\n".format(shots))
    v.start("rgba.png", "-\nshot {0}/picture-alpha.bmp\n".format(shots))
    # A failure is shot when browsed to: a first picture's ends the viewer.
    v.start("large.jpg", "Right\n-\nshot {0}/picture-refused-en.bmp\n".format(shots))
    v.language(0)
    v.start("large.jpg", "Right\n-\nshot {0}/picture-refused-ja.bmp\n".format(shots))
    v.start("rgba.png", "Help\nshot {0}/picture-help-ja.bmp\n-\n".format(shots))

v.close()
shutil.rmtree(FILES, ignore_errors=True)
print("%d failed" % len(failures) if failures else "picture view: every case passed")
sys.exit(1 if failures else 0)
