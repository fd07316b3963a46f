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
import time

from PIL import Image

from replay_support import VIEWER, check, finish, viewer_run_folder, write_language

RUN, SRC = sys.argv[1], sys.argv[2]


FILES = tempfile.mkdtemp(prefix="zentora-pictures-")
subprocess.check_call(["/usr/bin/python3", os.path.join(SRC, "tests/picture_files.py"), FILES])


class Viewer:
    def __init__(self):
        self.dir = tempfile.mkdtemp(prefix="zentora-picture-")
        self.run_dir = viewer_run_folder(self.dir, RUN)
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
        write_language(self.run_dir, lang)

    def put(self, name, source=None):
        """Copies a picture of picture_files.py into the folder, as name."""
        shutil.copy(os.path.join(FILES, source or name), os.path.join(self.folder, name))

    def start(self, name, script, env=None):
        pad = os.path.join(self.dir, "pad")
        trace = os.path.join(self.dir, "trace")
        with open(pad, "w") as f:
            f.write(script)
        e = {k: v for k, v in os.environ.items() if not k.startswith("ZENTORA_") and k != "DISPLAY"}
        e.update(SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy", ZENTORA_PAD=pad, ZENTORA_TRACE=trace,
                 ZENTORA_ROOT=self.root)
        e.update(env or {})
        if os.path.exists(trace):
            os.remove(trace)
        # Waited for with wait4, which also says the run's peak resident
        # memory (a hang guard, not a speed check: 300 s).
        err = os.path.join(self.dir, "stderr")
        with open(err, "wb") as errf:
            p = subprocess.Popen(["./" + VIEWER, os.path.join(self.folder, name)], cwd=self.run_dir, env=e,
                                 stdout=subprocess.DEVNULL, stderr=errf)
            for _ in range(3000):
                pid, status, usage = os.wait4(p.pid, os.WNOHANG)
                if pid != 0:
                    break
                time.sleep(0.1)
            else:
                p.kill()
                pid, status, usage = os.wait4(p.pid, 0)
            p.returncode = os.waitstatus_to_exitcode(status)
        self.status = p.returncode
        self.peak_kb = usage.ru_maxrss
        with open(err, "rb") as errf:
            self.stderr = errf.read().decode("utf-8", "replace")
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
    ("rgb.png", "png", "64 48", "fit 128 96 64 48"),  # a PNG but interlaced is decoded into its fit
    ("grey.jpg", "jpeg", "40 30", "fit 140 105 40 30"),  # a JPEG is always decoded into its fit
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
# (below the name's row and above the status row, drawn over the picture)
greys = set(img.getpixel((x, y)) for x in range(0, 320, 7) for y in range(12, 228, 11))
check(all(near(g, (128, 128, 128), 6) for g in greys), "stripes: fitted columns not averaged: %s" % sorted(greys)[:5])
os.remove(os.path.join(v.folder, "stripes.png"))

# --- JPEG decoded at a DCT scale: the smallest of 1/1, 1/2, 1/4, 1/8 whose
# size is still at least the fit's, then averaged down to it.
# (size, the scale's denominator, the fitted size)
SCALES = [((300, 200), 1, (300, 200)), ((640, 480), 2, (320, 240)), ((641, 481), 2, (320, 240)),
          ((1000, 750), 2, (320, 240)), ((1272, 954), 2, (320, 240)), ((1279, 959), 4, (320, 240)),
          ((1280, 960), 4, (320, 240)),
          ((2560, 1920), 8, (320, 240)), ((6000, 4000), 8, (320, 213))]
v.put("small.png", "rgb.png")
v.start("small.png", "-\n")
small_kb = v.peak_kb
for (w, h), denom, (fw, fh) in SCALES:
    name = "size%dx%d.jpg" % (w, h)
    v.put(name)
    shot = v.shot("scale.bmp")
    v.start(name, "-\nshot %s\n" % shot)
    decoded = [" ".join(f) for f in fields(v.trace, "picture-decode")]
    check(decoded == ["jpeg %d %d %d ok" % (denom, fw, fh)], "%s: decoded %s" % (name, decoded))
    x, y = (320 - fw) // 2, (240 - fh) // 2
    for (qx, qy), colour in (((1, 1), RED), ((3, 1), GREEN), ((1, 3), BLUE), ((3, 3), WHITE)):
        got = pixel(shot, x + fw * qx // 4, y + fh * qy // 4)
        check(near(got, colour), "%s: quarter %d,%d is %s" % (name, qx, qy, got))
    if w == 6000:
        # Only the fitted picture is held: the run's peak is within 16 MB
        # of a 64 x 48 picture's (under the sanitizers too), where the whole
        # photo decoded would take 72 MB.
        check(v.peak_kb - small_kb < 16 * 1024, "6000x4000: peak %d kB, a small picture's %d kB"
              % (v.peak_kb, small_kb))
        # Zoom: 1:8 (1:16 is only 1.17 times the fit), 1:4, 1:2; 1:1 would
        # take 48 MB and is passed over, said on the status row.
        v.start(name, "B\n-\nB\n-\nB\n-\nB\n-\nB\n-\nB\n-\n")
        check([f[0] for f in fields(v.trace, "picture-shown")] == ["fit", "1:8", "1:4", "1:2", "fit", "1:8", "1:4"],
              "6000x4000 zoom: %s" % shown(v.trace))
        check(fields(v.trace, "picture-level-skipped") == [["1:1"]], "6000x4000: %s" % v.trace)
        check("1/2 FIT 1:1 SKIPPED (TOO LARGE)" in texts(v.trace), "6000x4000 skip: %s" % texts(v.trace))
        check(v.peak_kb - small_kb < 32 * 1024, "6000x4000 zoomed: peak %d kB" % v.peak_kb)
    os.remove(os.path.join(v.folder, name))
os.remove(os.path.join(v.folder, "small.png"))

# --- The eight EXIF orientations: each file holds the same picture stored
# turned or mirrored, so all show it upright, fitted alike, and zoomed.
for o in range(1, 9):
    name = "orientation%d.jpg" % o
    v.put(name)
    shot, zoom = v.shot("o.bmp"), v.shot("oz.bmp")
    v.start(name, "-\nshot %s\nB\n-\nshot %s\n" % (shot, zoom))
    check(shown(v.trace) == ["fit 0 13 320 213", "1:1 0 0 320 240 80 40"], "orientation %d: %s" % (o, shown(v.trace)))
    for (x, y), colour in (((20, 40), RED), ((300, 40), GREEN), ((20, 200), BLUE), ((300, 200), WHITE)):
        got = pixel(shot, x, y)
        check(near(got, colour), "orientation %d: %d,%d is %s" % (o, x, y, got))
    # 1:1 shows the middle: grey, the blocks at its corners cut off.
    check(near(pixel(zoom, 160, 120), (128, 128, 128)), "orientation %d 1:1: %s" % (o, pixel(zoom, 160, 120)))
    os.remove(os.path.join(v.folder, name))

# --- L and R turn a JPEG a quarter each way, on top of its EXIF
# orientation (none, or one that turns it itself): the 480 x 320 picture
# stands 160 x 240 and its corners go round; a zoom level comes turned too.
# (what picture-shown says; the colours at the top left, top right, bottom
# left and bottom right corners)
UPRIGHT, RIGHT = "fit 0 13 320 213", "fit 80 0 160 240"
TURNS = [(UPRIGHT, [RED, GREEN, BLUE, WHITE]),
         (RIGHT, [BLUE, RED, WHITE, GREEN]),     # R: a quarter right
         (RIGHT, [GREEN, WHITE, RED, BLUE]),     # L twice: a quarter left
         (UPRIGHT, [WHITE, BLUE, GREEN, RED])]   # L again: upside down
for o in (1, 6):
    name = "orientation%d.jpg" % o
    v.put(name)
    v.start(name, "-\nshot {0}/t0.bmp\n11\n-\nshot {0}/t1.bmp\n10\n-\n10\n-\nshot {0}/t2.bmp\n10\n-\n"
            "shot {0}/t3.bmp\nB\n-\nshot {0}/t4.bmp\n".format(v.dir))
    check(fields(v.trace, "picture-turn") == [["1"], ["0"], ["3"], ["2"]], "turn %d: %s" % (o, v.trace))
    check(shown(v.trace) == [UPRIGHT, RIGHT, UPRIGHT, RIGHT, UPRIGHT, "1:1 0 0 320 240 80 40"],
          "turn %d: shown %s" % (o, shown(v.trace)))
    for i, (where, colours) in enumerate(TURNS):
        x, y, w, h = [int(n) for n in where.split()[1:]]
        points = [(x + 10, y + 20), (x + w - 10, y + 20), (x + 10, y + h - 20), (x + w - 10, y + h - 20)]
        got = [pixel(v.shot("t%d.bmp" % i), px, py) for px, py in points]
        check(all(near(g, c) for g, c in zip(got, colours)), "turn %d, shot %d: %s" % (o, i, got))
    # Upside down at 1:1: the middle is grey, the corners cut off, as upright.
    check(near(pixel(v.shot("t4.bmp"), 160, 120), (128, 128, 128)), "turn %d 1:1" % o)
    os.remove(os.path.join(v.folder, name))
# PNG (row by row, and interlaced, held whole), BMP and GIF turn too, in
# the fit and zoomed: each 1000 x 750 quarters picture turned one way (10 L,
# 11 R) stands 180 x 240 fitted; B shows it turned at 1:2 (375 x 500, its
# middle on screen); the same key there turns it on at 1:2, upside down.
# (file, key, the corners' colours once turned: top left, top right, bottom
# left, bottom right)
UPSIDE_DOWN = [WHITE, BLUE, GREEN, RED]
TURNED = [(name, key, colours) for name in ("turn.png", "turn_interlaced.png", "turn.bmp", "turn.gif")
          for key, colours in (("10", [GREEN, WHITE, RED, BLUE]), ("11", [BLUE, RED, WHITE, GREEN]))]
for name, key, colours in TURNED:
    v.put(name)
    v.start(name, "{1}\n-\nshot {0}/f.bmp\nB\n-\nshot {0}/z.bmp\n{1}\n-\nshot {0}/u.bmp\n".format(v.dir, key))
    turns = "1" if key == "11" else "3"
    check(fields(v.trace, "picture-turn") == [[turns], ["2"]], "%s %s: turns %s" % (name, key, v.trace))
    modes = shown(v.trace)
    check([m.split()[0] for m in modes] == ["fit", "fit", "1:2", "1:2"] and modes[1].split()[1:5] == ["70", "0", "180", "240"],
          "%s %s: shown %s" % (name, key, modes))
    # Fitted: the middle of each quarter of the 180 x 240 fit.
    got = [pixel(v.shot("f.bmp"), 70 + 45 + 90 * (q % 2), 60 + 120 * (q // 2)) for q in range(4)]
    check(all(near(g, c) for g, c in zip(got, colours)), "%s %s fitted: %s" % (name, key, got))
    # Zoomed: 40 pixels from the screen's middle, which is the picture's.
    for shot, want in (("z.bmp", colours), ("u.bmp", UPSIDE_DOWN)):
        got = [pixel(v.shot(shot), 160 + 40 * (q % 2 * 2 - 1), 120 + 40 * (q // 2 * 2 - 1)) for q in range(4)]
        check(all(near(g, c) for g, c in zip(got, want)), "%s %s %s: %s" % (name, key, shot, got))
    # Upside down at 1:2 the picture is 500 x 375 again, its middle kept
    # (the pan of the exact middle, 90 x 67.5, within a pixel).
    pan = [int(n) for n in modes[3].split()[5:]] if len(modes) == 4 else []
    check(len(pan) == 2 and pan[0] == 90 and abs(2 * pan[1] - 135) <= 1, "%s %s: upside down at %s" % (name, key, modes))
    check(len(fields(v.trace, "picture-mark")) == 2, "%s %s: no mark while zoomed: %s" % (name, key, v.trace))
    if os.environ.get("ZENTORA_SHOTS"):
        os.makedirs(os.environ["ZENTORA_SHOTS"], exist_ok=True)
        for shot in ("f", "z", "u"):
            Image.open(v.shot(shot + ".bmp")).save(os.path.join(
                os.environ["ZENTORA_SHOTS"], "picture-turn-%s-%s-%s.png" % (name.replace(".", "-"), key, shot)))
    os.remove(os.path.join(v.folder, name))
# A turn whose zoom level would not fit the budget: the 3000 x 1500 GIF is
# held whole (4.5 MB); upright its 1:1 is that picture, turned it is a copy
# of 9 MB more, over the 13 MB, so R at 1:1 shows the turned fit and says
# 1:1 was passed over; turned, 1:8 (its fit is smaller) and 1:4 still fit.
# (1:2, 1500 wide, is past the box filter's width either way.)
v.put("turn_large.gif")
v.start("turn_large.gif", "B\n-\nB\n-\n11\n-\n" + "B\n-\n" * 3)
check([m.split()[0] for m in shown(v.trace)] == ["fit", "1:4", "1:1", "fit", "1:8", "1:4", "fit"] and
      shown(v.trace)[3].split()[1:5] == ["100", "0", "120", "240"], "turn_large.gif: %s" % shown(v.trace))
check(fields(v.trace, "picture-level-skipped") == [["1:2"], ["1:1"], ["1:2"], ["1:1"]],
      "turn_large.gif: skipped %s" % fields(v.trace, "picture-level-skipped"))
check("1/1 FIT 1:1 SKIPPED (TOO LARGE)" in texts(v.trace) and fields(v.trace, "picture-failed") == [],
      "turn_large.gif: says %s" % texts(v.trace))
os.remove(os.path.join(v.folder, "turn_large.gif"))

# --- BMP and GIF zoom as PNG does: the 2000 x 1500 pictures held whole
# step fit, 1:4 (500 x 375, the first at least 1.5 times the fit), 1:2, 1:1
# and back, the mark drawn at each level; the middle of the screen stays
# the picture's middle.
for name in ("levels.bmp", "levels.gif"):
    v.put(name)
    v.start(name, "-\n" + "B\n-\nshot {0}/l.bmp\n".format(v.dir) + "B\n-\n" * 3)
    check(shown(v.trace) == ["fit 0 0 320 240", "1:4 0 0 320 240 90 67", "1:2 0 0 320 240 340 254",
                             "1:1 0 0 320 240 840 628", "fit 0 0 320 240"], "%s: %s" % (name, shown(v.trace)))
    check(len(fields(v.trace, "picture-mark")) == 3 and fields(v.trace, "picture-level-skipped") == [],
          "%s: %s" % (name, v.trace))
    got = [pixel(v.shot("l.bmp"), 160 + 40 * (q % 2 * 2 - 1), 120 + 40 * (q // 2 * 2 - 1)) for q in range(4)]
    check(all(near(g, c) for g, c in zip(got, [RED, GREEN, BLUE, WHITE])), "%s 1:4: %s" % (name, got))
    os.remove(os.path.join(v.folder, name))

# --- JPEGs of every other kind: CMYK with and without Adobe's inverted
# inks, restart markers, progressive; each quarter its colour.
for name in ("cmyk_adobe.jpg", "cmyk_plain.jpg", "restart.jpg", "progressive.jpg"):
    v.put(name)
    shot = v.shot("k.bmp")
    v.start(name, "-\nshot %s\n" % shot)
    check([f[-1] for f in fields(v.trace, "picture-decode")] == ["ok"], "%s: %s" % (name, v.trace))
    for (x, y), colour in (((80, 60), RED), ((240, 60), GREEN), ((80, 180), BLUE), ((240, 180), WHITE)):
        got = pixel(shot, x, y)
        check(near(got, colour, 16), "%s: %d,%d is %s" % (name, x, y, got))
    os.remove(os.path.join(v.folder, name))

# --- A JPEG cut at half its bytes: the rows decoded are shown, the rest
# black, with BROKEN PICTURE on the status row. (A PNG cut short is refused
# by the PNG check before decoding, below.)
# (file, what picture-decode says, a point of the top left quarter, one of the bottom right)
CUT = [("cut.jpg", "jpeg 4 320 240 cut", (80, 60), (240, 200))]
for name, decoded, top, bottom in CUT:
    v.put(name)
    shot = v.shot("cut.bmp")
    v.start(name, "-\nshot %s\n" % shot)
    check([" ".join(f) for f in fields(v.trace, "picture-decode")] == [decoded] and
          fields(v.trace, "picture-failed") == [], "%s: %s" % (name, v.trace))
    check("1/1 FIT BROKEN PICTURE" in texts(v.trace), "%s: says %s" % (name, texts(v.trace)))
    check(near(pixel(shot, *top), RED) and pixel(shot, *bottom) == BLACK,
          "%s: %s %s" % (name, pixel(shot, *top), pixel(shot, *bottom)))
    os.remove(os.path.join(v.folder, name))
# A progressive JPEG repeating a scan 2000 times: refused at the scan
# limit instead of decoding every repeat.
v.put("scans.jpg")
v.start("scans.jpg", "-\n")
check(fields(v.trace, "picture-decode") == [["jpeg", "2", "320", "240", "broken"]] and
      fields(v.trace, "picture-failed") == [["decode"]], "scans.jpg: %s" % v.trace)
os.remove(os.path.join(v.folder, "scans.jpg"))

# --- Progressive JPEGs whose fit is 1/8 of them or less, made from their
# DC scans alone (2 bytes a block; libjpeg would hold 128); one whose fit
# would need more coefficients than the budget holds shows its 1/8 instead
# and says so.
GREY = [(76, 76, 76), (150, 150, 150), (29, 29, 29), (255, 255, 255)]
PROGRESSIVE = [("prog_fit.jpg", "jpeg 8 320 240 ok", (0, 0, 320, 240), [RED, GREEN, BLUE, WHITE], None),
               ("prog_grey.jpg", "jpeg 8 320 240 ok", (0, 0, 320, 240), GREY, None),
               ("prog_reduced.jpg", "jpeg 8 250 188 ok", (35, 26, 250, 188), [RED, GREEN, BLUE, WHITE],
                "1/1 FIT 1:8 SHOWN (FIT TOO LARGE)")]
for name, decoded, (x, y, fw, fh), colours, said in PROGRESSIVE:
    v.put(name)
    shot = v.shot("prog.bmp")
    v.start(name, "-\nshot %s\n" % shot)
    check([" ".join(f) for f in fields(v.trace, "picture-decode")] == [decoded] and
          shown(v.trace) == ["fit %d %d %d %d" % (x, y, fw, fh)], "%s: %s" % (name, v.trace))
    check(said is None or said in texts(v.trace), "%s: says %s" % (name, texts(v.trace)))
    for ((qx, qy), colour) in zip(((1, 1), (3, 1), (1, 3), (3, 3)), colours):
        got = pixel(shot, x + fw * qx // 4, y + fh * qy // 4)
        check(near(got, colour), "%s: quarter %d,%d is %s" % (name, qx, qy, got))
    os.remove(os.path.join(v.folder, name))
# A JPEG claiming 16000 x 16000 whose data ends in an end marker after
# 3000 bytes: every level it zooms to shows the rows that came, cut, and
# the levels past the budget are passed over (the work each decode does is
# bounded in tests/picture_dc_test.cpp).
v.put("early_eoi.jpg")
v.start("early_eoi.jpg", "B\n-\n" * 5)
check([f[0] for f in fields(v.trace, "picture-shown")] == ["fit", "1:32", "1:16", "1:8", "fit", "1:32"] and
      [f[-1] for f in fields(v.trace, "picture-decode")] == ["cut"] * 5 and
      fields(v.trace, "picture-level-skipped") == [["1:4"], ["1:2"], ["1:1"]], "early_eoi.jpg: %s" % v.trace)
check("1/1 FIT BROKEN PICTURE" in texts(v.trace), "early_eoi.jpg: says %s" % texts(v.trace))
os.remove(os.path.join(v.folder, "early_eoi.jpg"))

# --- Under a memory ceiling: the sanitizer's allocator refuses every
# allocation over 4 MB, as a full console's malloc would. What the budget
# lets in but the memory cannot hold says NOT ENOUGH MEMORY (never BROKEN
# PICTURE, never a crash) and the viewer goes on: back to the fit it holds,
# or to ZENTORA after the message; SDL_image is never started on a picture
# it could not make (its GIF loader writes through a surface it failed to
# allocate).
# (file, script, what the decodes say, the modes shown, picture-failed, a text on screen)
CEILING = [
    ("large.jpg", "B\n-\n" * 3, ["jpeg 4 320 240 ok", "jpeg 4 512 384 ok", "jpeg 2 1024 768 ok",
                                   "jpeg 1 2048 1536 memory"], ["fit", "1:4", "1:2", "fit"], [["memory"]],
     "1/1 FIT NOT ENOUGH MEMORY"),
    ("prog_fit.jpg", "-\n", ["jpeg 8 320 240 ok"], ["fit"], [], "1/1 FIT"),
    ("prog_coefs.jpg", "-\n", ["jpeg 4 320 240 memory"], [], [["memory"]], "NOT ENOUGH MEMORY"),
    ("wide.png", "B\n-\n" * 3, ["png 1 320 240 ok", "png 4 500 375 ok", "png 2 1000 750 ok", "png 1 2000 1500 memory"],
     ["fit", "1:4", "1:2", "fit"], [["memory"]], "1/1 FIT NOT ENOUGH MEMORY"),
    ("ceiling.gif", "-\n", [], [], [["memory"]], "NOT ENOUGH MEMORY"),
    ("big.png", "B\n-\n" * 3, ["png 1 320 240 ok", "png 8 500 375 ok", "png 4 1000 750 ok"], ["fit", "1:8", "1:4", "fit"],
     [], "1/1 FIT 1:1 SKIPPED (TOO LARGE)"),
]
with open(os.path.join(v.run_dir, VIEWER), "rb") as f:
    sanitized = b"__asan_init" in f.read()
if not sanitized:
    print("picture_view_test: the viewer is not built with AddressSanitizer: the memory ceiling table is skipped")
for name, script, decoded, modes, failed, said in CEILING if sanitized else []:
    v.put(name)
    asan = os.environ.get("ASAN_OPTIONS", "")
    v.start(name, script, {"ASAN_OPTIONS": (asan + ":" if asan else "") +
                           "allocator_may_return_null=1:max_allocation_size_mb=4"})
    check([" ".join(f) for f in fields(v.trace, "picture-decode")] == decoded, "%s: decoded %s" % (name, v.trace))
    check([f[0] for f in fields(v.trace, "picture-shown")] == modes, "%s: shown %s" % (name, shown(v.trace)))
    check(fields(v.trace, "picture-failed") == failed, "%s: failed %s" % (name, v.trace))
    check(said in texts(v.trace) and "BROKEN PICTURE" not in texts(v.trace), "%s: says %s" % (name, texts(v.trace)))
    # Shown, the replay ends with its script; refused, back to ZENTORA.
    check(ended(v) if modes == [] else v.status == 0, "%s: status %s, %s" % (name, v.status, v.trace[-2:]))
    os.remove(os.path.join(v.folder, name))

# --- PNG read row by row into the fit: a picture over the budget whole
# (4000 x 3000 RGBA, 46 MB) and an 8000 x 8000 one open fitted, holding one
# row and the result; zoomed, the levels the box filter makes (at most 1024
# wide) are decoded the same way, the others passed over.
v.put("small.png", "rgb.png")
v.start("small.png", "-\n")
small_kb = v.peak_kb
PNG_LEVELS = [("big.png", "320 240", (0, 0), ["png 8 500 375 ok", "png 4 1000 750 ok"], ["1:2", "1:1"]),
              ("huge.png", "240 240", (40, 0), ["png 16 500 500 ok", "png 8 1000 1000 ok"], ["1:4", "1:2", "1:1"])]
for name, size, at, levels, skipped in PNG_LEVELS:
    v.put(name)
    shot = v.shot("png.bmp")
    v.start(name, "-\nshot %s\n" % shot + "B\n-\n" * 3)
    check([" ".join(f) for f in fields(v.trace, "picture-decode")] == ["png 1 %s ok" % size] + levels,
          "%s: %s" % (name, v.trace))
    check(fields(v.trace, "picture-level-skipped") == [[l] for l in skipped], "%s: levels not passed over" % name)
    check(shown(v.trace)[-1].startswith("fit"), "%s: %s" % (name, shown(v.trace)))
    check(v.peak_kb - small_kb < 16 * 1024, "%s: peak %d kB, a small picture's %d kB" % (name, v.peak_kb, small_kb))
    x, y = at
    for (qx, qy), colour in (((1, 1), RED), ((3, 1), GREEN), ((1, 3), BLUE), ((3, 3), WHITE)):
        got = pixel(shot, x + (320 - 2 * x) * qx // 4, y + 240 * qy // 4)
        check(near(got, colour), "%s: quarter %d,%d is %s" % (name, qx, qy, got))
    os.remove(os.path.join(v.folder, name))
os.remove(os.path.join(v.folder, "small.png"))
# Grey with a see-through grey level: grey, and black where see-through
# (not a two-channel surface read as red and green).
v.put("grey_trns.png")
shot = v.shot("gt.bmp")
v.start("grey_trns.png", "-\nshot %s\n" % shot)
check(near(pixel(shot, 128 + 16, 120), (200, 200, 200), 4) and pixel(shot, 128 + 48, 120) == BLACK,
      "grey_trns.png: %s %s" % (pixel(shot, 128 + 16, 120), pixel(shot, 128 + 48, 120)))
os.remove(os.path.join(v.folder, "grey_trns.png"))
# Refused by the PNG check before any decoder reads them: a picture whose
# image data goes on far past what its one row needs, a tRNS chunk claiming
# more than the file holds (each made SDL_image read for ever or seconds).
for name in ("long_tail.png", "trns_past_end.png"):
    v.put(name)
    v.start(name, "-\n")
    check(fields(v.trace, "picture-failed") == [["check"]] and fields(v.trace, "picture-decode") == [] and ended(v),
          "%s: %s" % (name, v.trace))
    os.remove(os.path.join(v.folder, name))

# --- Refused before decoding (no loading line, nothing shown) with the
# size and the limit, and broken files, each format; then back to ZENTORA.
FAILED = [
    ("refused.png", "too-large", ["TOO LARGE TO SHOW", "16001x1 (SIDE LIMIT 16000)"]),
    ("refused.jpg", "too-large", ["TOO LARGE TO SHOW", "4000x3000 92MB (LIMIT 12MB)"]),
    ("refused.bmp", "too-large", ["TOO LARGE TO SHOW", "16001x1 (SIDE LIMIT 16000)"]),
    ("refused.gif", "too-large", ["TOO LARGE TO SHOW", "8000x6000 46MB (LIMIT 12MB)"]),
    ("broken.jpg", "decode", ["BROKEN PICTURE"]),
    ("broken.bmp", "decode", ["BROKEN PICTURE"]),
    ("broken.png", "check", ["BROKEN PICTURE"]),
    ("broken.gif", "header", ["BROKEN PICTURE"]),  # its frame ends before the LZW code size
    ("lzw13.gif", "header", ["BROKEN PICTURE"]),  # SDL_image would loop on it for ever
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
v.put("refused.gif")
v.start("refused.gif", "-\n")
check(texts(v.trace)[-2:] == ["大きすぎて表示できません", "8000x6000 46MB(上限12MB)"], "Japanese: %s" % texts(v.trace))
os.remove(os.path.join(v.folder, "refused.gif"))
v.language(1)

# --- Zoom: B steps fit -> 1:4 (the first power of two larger than the fit's
# 1/6.4) -> 1:2 -> 1:1 -> fit, each level decoded at its own DCT scale and
# keeping the point at the middle of the screen; the arrows pan half a
# screen and stop at the edges, Left and Right pan instead of browsing.
v.put("b.jpg", "large.jpg")
v.put("a.png", "rgb.png")
v.start("b.jpg", "B\n-\nB\n-\nB\n-\nRight\n-\nRight\n-\nRight\n-\nRight\n-\nRight\n-\nRight\n-\nRight\n-\n"
        "Down\n-\nDown\n-\nDown\n-\nDown\n-\nDown\n-\nDown\n-\nDown\n-\nUp\n-\nLeft\n-\nB\n-\nUp\n-\nDown\n-\nB\n-\n")
check(shown(v.trace) == ["fit 0 0 320 240",
                         "1:4 0 0 320 240 96 72", "1:2 0 0 320 240 352 264",
                         "1:1 0 0 320 240 864 648", "1:1 0 0 320 240 1024 648", "1:1 0 0 320 240 1184 648",
                         "1:1 0 0 320 240 1344 648", "1:1 0 0 320 240 1504 648", "1:1 0 0 320 240 1664 648",
                         "1:1 0 0 320 240 1728 648",  # the right edge; the next Right changes nothing
                         "1:1 0 0 320 240 1728 768", "1:1 0 0 320 240 1728 888", "1:1 0 0 320 240 1728 1008",
                         "1:1 0 0 320 240 1728 1128", "1:1 0 0 320 240 1728 1248", "1:1 0 0 320 240 1728 1296",
                         "1:1 0 0 320 240 1728 1176", "1:1 0 0 320 240 1568 1176",
                         "fit 0 0 320 240",  # Up and Down do nothing in the fit view
                         "1:4 0 0 320 240 96 72"],  # from the fit, the middle again
      "zoom: %s" % shown(v.trace))
check([" ".join(f) for f in fields(v.trace, "picture-decode")] ==
      ["jpeg 4 320 240 ok", "jpeg 4 512 384 ok", "jpeg 2 1024 768 ok", "jpeg 1 2048 1536 ok", "jpeg 4 512 384 ok"],
      "zoom decodes: %s" % fields(v.trace, "picture-decode"))
check(len(fields(v.trace, "picture")) == 1, "1:1 arrows browsed")
# A held arrow repeats as in the text view: at its first pass, then at pass
# 18 and every 6th after it. (passes held, pans made; B three times is 1:1,
# past 1:4 and 1:2)
for passes, pans in ((17, 1), (18, 2), (30, 4)):
    v.start("b.jpg", "B\n-\nB\n-\nB\n-\nRight %d\n-\n" % passes)
    want = ["1:1 0 0 320 240 %d 648" % (864 + 160 * i) for i in range(pans + 1)]
    check(shown(v.trace)[3:] == want, "Right held %d passes: %s" % (passes, shown(v.trace)))
# A small picture in 1:1: centred, nothing to pan.
v.start("a.png", "B\n-\nRight\n-\nDown\n-\n")
check(shown(v.trace) == ["fit 128 96 64 48", "1:1 128 96 64 48 0 0"], "small 1:1: %s" % shown(v.trace))

# --- X hides the name and status rows and shows them again: hidden, all
# 320 x 240 of a 4:3 picture is on screen, its corners' colours to the edge.
# (rows 0-11 and 228-239 are the title and status rows)
v.start("b.jpg", "-\nshot %s\n14\n-\nshot %s\n14\n-\nshot %s\n" % (v.shot("r0.bmp"), v.shot("r1.bmp"), v.shot("r2.bmp")))
check(fields(v.trace, "picture-rows") == [["hidden"], ["shown"]], "rows: %s" % v.trace)
check(texts(v.trace).count("b.jpg") == 3, "rows: the name drawn while hidden: %s" % texts(v.trace))
EDGES = [((2, 2), RED), ((317, 2), GREEN), ((2, 237), BLUE), ((317, 237), WHITE), ((2, 100), RED), ((317, 140), WHITE)]
for shot, hidden in (("r0.bmp", False), ("r1.bmp", True), ("r2.bmp", False)):
    got = [near(pixel(v.shot(shot), x, y), colour) for (x, y), colour in EDGES]
    check(all(got) == hidden and all(got[4:]), "rows %s: %s" % ("hidden" if hidden else "shown", got))

# --- Zoomed, a mark in the bottom right corner: the whole picture black,
# the part on screen framed in white; it follows the pans and drops to the
# screen's foot when the rows are hidden. (2048 x 1536 at 1:4 is 512 x 384)
v.start("b.jpg", "B\n-\nshot %s\nRight\n-\n14\n-\nshot %s\nB\n-\nB\n-\nB\n-\n" %
        (v.shot("m0.bmp"), v.shot("m1.bmp")))
MARKS = [["276", "194", "40", "30", "283", "199", "26", "20"],  # 1:4 at the middle
         ["276", "194", "40", "30", "291", "199", "25", "20"],  # panned right to the edge
         ["276", "206", "40", "30", "291", "211", "25", "20"],  # rows hidden
         ["276", "206", "40", "30", "297", "216", "13", "10"],  # 1:2, the middle kept
         ["276", "206", "40", "30", "300", "218", "7", "6"]]     # 1:1
check(fields(v.trace, "picture-mark") == MARKS, "mark: %s" % fields(v.trace, "picture-mark"))
check(shown(v.trace)[-1] == "fit 0 0 320 240", "mark: %s" % shown(v.trace))
for shot, (wx, wy, ww, wh, sx, sy, sw, sh) in (("m0.bmp", MARKS[0]), ("m1.bmp", MARKS[2])):
    wx, wy, ww, wh, sx, sy, sw, sh = [int(n) for n in (wx, wy, ww, wh, sx, sy, sw, sh)]
    img = Image.open(v.shot(shot)).convert("RGB")
    check(near(img.getpixel((sx, sy)), WHITE) and near(img.getpixel((sx + sw - 1, sy + sh - 1)), WHITE) and
          img.getpixel((sx + sw // 2, sy + sh // 2)) == BLACK and img.getpixel((wx, wy)) == BLACK and
          near(img.getpixel((wx - 1, wy - 1)), WHITE), "mark %s: not drawn: %s" %
          (shot, [img.getpixel(p) for p in ((sx, sy), (sx + sw - 1, sy + sh - 1), (sx + sw // 2, sy + sh // 2),
                                            (wx, wy), (wx - 1, wy - 1))]))
if os.environ.get("ZENTORA_SHOTS"):
    os.makedirs(os.environ["ZENTORA_SHOTS"], exist_ok=True)
    for shot, name in (("m0.bmp", "picture-mark"), ("m1.bmp", "picture-mark-bare"), ("r1.bmp", "picture-bare")):
        Image.open(v.shot(shot)).save(os.path.join(os.environ["ZENTORA_SHOTS"], name + ".png"))

# --- Browsing a folder with Left and Right in the fit view, in the folder's
# own order as ZENTORA lists it: only pictures (not the text, not a folder
# named like a picture, not a dot file), stopping at either end; a broken one
# says so and browsing goes on.
browse = os.path.join(v.folder, "browse")
os.makedirs(browse)
for name, source in (("c.gif", "broken.gif"), ("a.png", "rgb.png"), ("d.bmp", "rgb24.bmp"), ("b.jpg", "large.jpg"),
                     (".e.png", "rgb.png")):
    shutil.copy(os.path.join(FILES, source), os.path.join(browse, name))
open(os.path.join(browse, "c.txt"), "w").write("text\n")
os.mkdir(os.path.join(browse, "cc.png"))
order = [n for n in os.listdir(browse) if n[0] != "." and n[-4:] in (".png", ".jpg", ".gif", ".bmp")
         and not os.path.isdir(os.path.join(browse, n))]
check(order != sorted(order), "browsing: this folder lists by name (%r): the order cannot be told apart" % order)
steps = [1, 1, 1, -1, -1, -1, -1]
at, want = order.index("b.jpg"), ["b.jpg"]
for step in steps:
    if 0 <= at + step < len(order):
        at += step
        want.append(order[at])
v.start("browse/b.jpg", "".join(("Right" if s > 0 else "Left") + "\n-\n" for s in steps) + "Help\n-\nA\n-\n")
paths = [f[0] for f in fields(v.trace, "picture")]
check(paths == ["/mnt/sd/photos/browse/" + n for n in want], "browsing: %s, %s wanted" % (paths, want))
check(fields(v.trace, "picture-failed") == [["header"]] * want.count("c.gif"), "browsing: broken c.gif not told")
info = {"a.png": "64x48 PNG", "d.bmp": "64x48 BMP", "b.jpg": "2048x1536 JPEG"}
if want[-1] in info:
    line = "%s %d/%d FIT" % (info[want[-1]], order.index(want[-1]) + 1, len(order))
    check(line in texts(v.trace), "browsing: help's line %s, %s wanted" % (texts(v.trace)[-3:], line))
check(ended(v), "browsing: did not end")
# START ends too.
v.start("a.png", "Start\n-\nB\n-\n")
check(ended(v) and shown(v.trace) == ["fit 128 96 64 48"], "START: %s" % v.trace[-3:])

# --- Screenshots for a person to look at.
shots = os.environ.get("ZENTORA_SHOTS")
if shots:
    os.makedirs(shots, exist_ok=True)
    for name in ("large.jpg", "rgba.png", "tall.png", "stripes.png", "refused.gif"):
        v.put(name)
    v.start("large.jpg", "-\nshot {0}/picture-fit.bmp\nB\n-\nRight\n-\nshot {0}/picture-zoom.bmp\n"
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
finish("picture view")
