#!/usr/bin/python3
"""Replays of the viewer's text view through the real binary.

usage: view_text_test.py RUN_DIR   (the build's run folder, holding the viewer)

Each case writes a file, replays a pad script on the dummy driver and reads
the trace: `text X Y TEXT` lines (one per run of glyphs between tabs),
`flip`, `delay`, `exec`, `exit`. ZENTORA_SHOTS=DIR also writes screenshots of
a Japanese and an English page there.
"""
import os
import shutil
import subprocess
import sys
import tempfile

RUN = sys.argv[1]
# The viewer's file name in the run folder (CMakeLists.txt sets it).
VIEWER = os.environ.get("ZENTORA_VIEWER_FILE", "view.elf")
TOP = 14           # y of the first text line
ROWS = 17
failures = []


def check(cond, what):
    if not cond:
        failures.append(what)
        print("FAIL: " + what)


class Viewer:
    def __init__(self, skins=True):
        self.dir = tempfile.mkdtemp(prefix="zentora-view-")
        self.run_dir = os.path.join(self.dir, "run")
        os.makedirs(self.run_dir)
        for name in ("font.dat", VIEWER):
            shutil.copy(os.path.join(RUN, name), self.run_dir)
        if skins:
            shutil.copytree(os.path.join(RUN, "skin"), os.path.join(self.run_dir, "skin"))
        self.root = os.path.join(self.dir, "root")
        os.makedirs(self.root + "/mnt/sd")

    def language(self, lang):
        with open(os.path.join(self.run_dir, "zentora.sav"), "wb") as f:
            f.write(bytes([lang, 0, 0]))

    def file(self, name, data):
        path = os.path.join(self.root, "mnt/sd", name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def start(self, args, script, env=None, timeout=120):
        pad = os.path.join(self.dir, "pad")
        trace = os.path.join(self.dir, "trace")
        with open(pad, "w") as f:
            f.write(script)
        e = {k: v for k, v in os.environ.items()
             if not k.startswith("ZENTORA_") and k != "DISPLAY"}
        e.update(SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy", ZENTORA_PAD=pad, ZENTORA_TRACE=trace,
                 ZENTORA_ROOT=self.root)
        e.update(env or {})
        if os.path.exists(trace):
            os.remove(trace)
        p = subprocess.run(["./" + VIEWER] + args, cwd=self.run_dir, env=e, capture_output=True, timeout=timeout)
        self.status = p.returncode
        self.stderr = p.stderr.decode("utf-8", "replace")
        self.trace = []
        if os.path.exists(trace):
            with open(trace, encoding="utf-8") as f:
                self.trace = f.read().splitlines()
        return self.trace

    def view(self, data, script="-\n", name="t.txt", **kw):
        return self.start([self.file(name, data)], script, **kw)

    def close(self):
        shutil.rmtree(self.dir, ignore_errors=True)


def pages(trace):
    """The text area of every presented frame: {y: [(x, text), ...]}."""
    out, cur = [], {}
    for line in trace:
        f = line.split("\t")
        if f[0] == "text" and TOP <= int(f[2]) < TOP + 12 * ROWS:
            cur.setdefault(int(f[2]), []).append((int(f[1]), f[3]))
        elif f[0] == "flip":
            if cur:
                out.append(cur)
            cur = {}
    return out


def rows(page):
    """A page as a list of rows ("" for an empty one); a row is the runs'
    texts joined, each run after a tab written as "<x>" and its text."""
    res = []
    for y in range(TOP, max(page) + 1 if page else TOP, 12):
        s = ""
        for i, (x, t) in enumerate(page.get(y, [])):
            s += ("" if i == 0 and x == 0 else "<%d>" % x) + t
        res.append(s)
    return res


def status_texts(trace):
    return [l.split("\t")[3] for l in trace if l.startswith("text\t10\t228\t")]


v = Viewer()
v.language(1)

# --- What a file's bytes show: encodings, line ends, tabs, control bytes,
# wrapping. (name, bytes, the first rows of the first page)
JA = "吾輩は猫である。名前はまだ無い。"
CASES = [
    ("UTF-8", JA.encode() + b"\nabc\n", [JA, "abc"]),
    ("UTF-8 with a byte order mark", b"\xef\xbb\xbf" + JA.encode() + b"\n", [JA]),
    ("Shift-JIS", JA.encode("cp932") + b"\nabc\n", [JA, "abc"]),
    ("Shift-JIS half-width katakana", b"\xb1\xb2\xb3 x\n", ["ｱｲｳ x"]),
    ("Shift-JIS whose first bytes are ASCII", b"abc\n" + "漢字".encode("cp932") + b"\n", ["abc", "漢字"]),
    ("Shift-JIS after 40 KB of ASCII", b"a\n" * 20000 + JA.encode("cp932") + b"\n", ["a"] * 17),
    ("invalid UTF-8 is Shift-JIS", b"\x82\xa0\xff\x82\n", ["あ〓〓"]),
    ("a character without a Shift-JIS code", "é😀a\n".encode(), ["〓〓a"]),
    ("a lead byte before a line end takes only itself", b"\x82\nx\n", ["〓", "x"]),
    ("LF", b"one\ntwo\nthree", ["one", "two", "three"]),
    ("CR LF", b"one\r\ntwo\r\nthree\r\n", ["one", "two", "three"]),
    ("CR", b"one\rtwo\rthree\r", ["one", "two", "three"]),
    ("LF CR is two line ends", b"one\n\rtwo\n", ["one", "", "two"]),
    ("empty lines", b"a\n\n\nb\n", ["a", "", "", "b"]),
    ("a tab goes to the next stop of 80 pixels", b"a\tb\n\tc\nabcdefgh\ti\n", ["a<80>b", "<80>c", "abcdefgh<160>i"]),
    ("a tab after a double-byte glyph", "あ\tb\n".encode(), ["あ<80>b"]),
    ("a tab that fills the line", b"x" * 30 + b"\ty\n", ["x" * 30, "y"]),
    ("control bytes as a caret and a letter", b"a\x01b\x00c\x7fd\x1b\n", ["a^Ab^@c^?d^["]),
    ("32 single-byte glyphs a line", b"0123456789" * 4 + b"\n", ["0123456789" * 3 + "01", "23456789"]),
    ("a full line's line end ends it", b"x" * 32 + b"\ny\n", ["x" * 32, "y"]),
    ("26 double-byte glyphs a line", ("あ" * 30 + "\n").encode(), ["あ" * 26, "あ" * 4]),
    ("mixed widths wrap by pixels", ("a" + "あ" * 26 + "\n").encode(), ["a" + "あ" * 25, "あ"]),
]
for name, data, want in CASES:
    got = pages(v.view(data))
    check(v.status == 0 and got and rows(got[0])[:len(want)] == want,
          "%s: first rows %r, wanted %r (status %s)" % (name, got and rows(got[0])[:len(want)], want, v.status))

# The path: a host path inside the storage root (as ZENTORA passes it) and
# the console path it stands for open the same file; any other path is a
# console path under the root.
v.file("docs/p.txt", b"under the root\n")
for given in (v.root + "/mnt/sd/docs/p.txt", "/mnt/sd/docs/p.txt"):
    got = pages(v.start([given], "-\n"))
    check(got and rows(got[0]) == ["under the root"] and "text\t0\t0\tp.txt" in v.trace, "path %s: %r" % (given, got))
open(v.dir + "/elsewhere.txt", "w").write("outside\n")
v.start([v.dir + "/elsewhere.txt"], "-\n")
check("CAN'T OPEN FILE" in [l.split("\t")[3] for l in v.trace if l.startswith("text")],
      "a host path outside the root was not taken as a console path")

# The encoding is found where the first byte past ASCII is, however far in.
for enc in ("cp932", "utf-8"):
    got = pages(v.view(b"a\n" * 20000 + JA.encode(enc) + b"\n", "-\n" + "Right\n-\n" * 1176))
    check(rows(got[-1])[:1] == ["a"] and rows(got[-1])[8:9] == [JA],
          "%s after 40 KB of ASCII: %r" % (enc, got and rows(got[-1])[7:9]))

# Double-byte glyphs stand 12 pixels apart: no stroke of one lies under the
# next (black background, no skin).
try:
    from PIL import Image
    plain = Viewer(skins=False)
    shot = os.path.join(plain.dir, "k.bmp")
    plain.view("漢漢漢\n".encode(), "-\nshot %s\n" % shot)
    img = Image.open(shot).convert("RGB")
    cells = [[img.getpixel((x0 + dx, TOP + dy)) for dx in range(12) for dy in range(12)] for x0 in (0, 12, 24)]
    check(cells[0] == cells[1] == cells[2] and any(p != (0, 0, 0) for p in cells[0]),
          "three equal kanji are not three equal 12-pixel cells")
    plain.close()
except ImportError:
    print("(PIL missing: the glyph step is checked by the trace only)")

# --- Paging: 100 numbered lines, one wrapped.
text = b"".join(b"line %d\n" % i for i in range(1, 101)).replace(b"line 5\n", b"line 5 " + b"w" * 40 + b"\n")
first = ["line 1", "line 2", "line 3", "line 4", "line 5 " + "w" * 25, "w" * 15, "line 6"]
CASES = [
    # (name, script, first rows of the last page drawn, frames drawn, last status)
    ("first page", "-\n", first, 1, "LINE:1  19%"),
    ("Down one line", "-\nDown\n-\n", first[1:], 2, "LINE:2  20%"),
    ("holding Down moves one line", "-\nDown 30\n-\n", first[1:], 2, "LINE:2  20%"),
    ("Up at the top does nothing", "-\nUp\n-\n", first, 1, "LINE:1  19%"),
    ("Left at the top does nothing", "-\nLeft\n-\n", first, 1, "LINE:1  19%"),
    ("Down then Up", "-\nDown\n-\nUp\n-\n", first, 3, "LINE:1  19%"),
    ("Up into a wrapped line", "-\nDown\n-\nDown\n-\nDown\n-\nDown\n-\nDown\n-\nDown\n-\nUp\n-\n",
     ["w" * 15, "line 6"], 8, "LINE:6  24%"),
    ("Right one page", "-\nRight\n-\n", ["line 17", "line 18"], 2, "LINE:18  35%"),
    ("Right then Left", "-\nRight\n-\nLeft\n-\n", first, 3, "LINE:1  19%"),
    ("Right stops at the last page", "-\n" + "Right\n-\n" * 8, ["line 85", "line 86"], 6, "LINE:86 100%"),
    ("Down stops once the last line is shown", "-\n" + "Right\n-\n" * 4 + "Down\n-\n" * 20,
     ["line 84", "line 85"], 5 + 16, "LINE:85 100%"),
    ("back from the end, page by page", "-\n" + "Right\n-\n" * 5 + "Left\n-\n" * 5, first, 11, "LINE:1  19%"),
]
for name, script, want, frames, status in CASES:
    got = pages(v.view(text, script))
    check(len(got) == frames and rows(got[-1])[:len(want)] == want and status_texts(v.trace)[-1] == status,
          "%s: %d frames (%d wanted), rows %r (%r wanted), status %r (%r wanted)" %
          (name, len(got), frames, got and rows(got[-1])[:len(want)], want, status_texts(v.trace)[-1:], status))

# Japanese position text.
v.language(0)
v.view(b"a\n")
check(status_texts(v.trace) == ["行:1 100%"], "Japanese position: %r" % status_texts(v.trace))
v.language(1)

# --- Help shows the keys; the page comes back after it.
v.view(text, "-\nHelp 3\n-\nDown\n-\n")
helps = [l for l in v.trace if l.startswith("text\t65\t")]
check(any("ＴＥＸＴ　ＨＥＬＰ" in l for l in helps) and any("ＯＮＥ　ＬＩＮＥ" in l for l in helps)
      and "delay\t2000" in v.trace, "Help did not show the keys: %r" % helps[:3])
got = pages(v.trace)
check(rows(got[-1])[:1] == ["line 2"] and rows(got[-2])[:1] == ["line 1"], "the page did not come back after Help")

# --- A file larger than any window: 60 MB opens at once and pages both ways;
# one of a single line with no line end too.
big = os.path.join(v.root, "mnt/sd/big.txt")
with open(big, "wb") as f:
    block = b"".join(b"%07d The quick brown fox jumps over the lazy dog.\n" % i for i in range(100000))
    for _ in range(12):
        f.write(block)  # 12 x 5.6 MB: 67 MB
size = os.path.getsize(big)
check(size >= 60 * 1000 * 1000, "the big file is %d bytes" % size)
v.start([big], "-\n" + "Right\n-\n" * 40 + "Left\n-\n" * 2 + "Down\n-\n")
got = pages(v.trace)
check(rows(got[0])[:2] == ["0000000 The quick brown fox jump", "s over the lazy dog."] and
      rows(got[-1])[:2] == ["s over the lazy dog.", "0000324 The quick brown fox jump"] and len(got) == 44,
      "the 60 MB file: %d frames, last %r" % (len(got), got and rows(got[-1])[:2]))
check(status_texts(v.trace)[-1] == "LINE:648   0%", "60 MB file position: %r" % status_texts(v.trace)[-1:])
one = os.path.join(v.root, "mnt/sd/one.txt")
with open(one, "wb") as f:
    f.write(b"0123456789abcdefghijklmnopqrstuv" * 400000)  # 12.8 MB, no line end
v.start([one], "-\n" + "Right\n-\n" * 3 + "Left\n-\n" + "Up\n-\n")
got = pages(v.trace)
check(len(got) == 6 and rows(got[-1])[0] == "0123456789abcdefghijklmnopqrstuv" and
      status_texts(v.trace)[-1] == "LINE:34   0%", "one long line: %r" % status_texts(v.trace)[-2:])

# --- Failures: a message, held 2.5 s, then the way back as after A.
os.mkfifo(os.path.join(v.root, "mnt/sd/fifo.txt"))
os.makedirs(os.path.join(v.root, "mnt/sd/folder.txt"))
unreadable = v.file("secret.txt", b"x\n")
os.chmod(unreadable, 0)
CASES = [
    # (name, arguments, message)
    ("empty file", [v.file("empty.txt", b"")], "EMPTY FILE"),
    ("a byte order mark only", [v.file("bom.txt", b"\xef\xbb\xbf")], "EMPTY FILE"),
    ("a missing file", [v.root + "/mnt/sd/gone.txt"], "CAN'T OPEN FILE"),
    ("a folder", [v.root + "/mnt/sd/folder.txt"], "CAN'T SHOW A FOLDER"),
    ("a FIFO is not waited on", [v.root + "/mnt/sd/fifo.txt"], "CAN'T OPEN FILE"),
    ("no file given", [], "NO FILE GIVEN"),
]
if os.geteuid() != 0:
    CASES.append(("an unreadable file", [unreadable], "CAN'T OPEN FILE"))
for name, args, message in CASES:
    v.start(args, "-\n", timeout=30)
    texts = [l.split("\t")[3] for l in v.trace if l.startswith("text\t")]
    check(v.status == 0 and message in texts and "delay\t2500" in v.trace and v.trace[-1] == "exit\t0",
          "%s: status %s, texts %r" % (name, v.status, texts))
# The name stays on the title row, console path or not.
v.start([v.root + "/mnt/sd/gone.txt"], "-\n")
check("text\t0\t0\tgone.txt" in v.trace, "the missing file's name is not shown")

# --- The way back. Run by hand, A and START end by starting ./zentora.gpe in
# the viewer's start folder (as on the console), with the next script.
stub = os.path.join(v.dir, "zentora-stub")
with open(stub, "w") as f:
    f.write('#!/bin/sh\n{ pwd; echo "$0 $#"; echo "$ZENTORA_PAD"; echo "$ZENTORA_ROOT"; } > "%s/back"\n' % v.dir)
os.chmod(stub, 0o755)
nxt = os.path.join(v.dir, "next-pad")
open(nxt, "w").write("-\n")
back = os.path.join(v.dir, "back")


def came_back():
    got = open(back).read().splitlines() if os.path.exists(back) else []
    if os.path.exists(back):
        os.remove(back)
    return got


shutil.copy(stub, os.path.join(v.run_dir, "zentora.gpe"))
for key in ("A", "Start"):
    v.view(b"x\n", "-\n%s\n-\nDown\n-\n" % key, env={"ZENTORA_PAD_NEXT": nxt})
    got = came_back()
    check(got == [os.path.realpath(v.run_dir), "zentora.gpe 0", nxt, v.root],
          "%s did not start ./zentora.gpe in the start folder with the next script: %r" % (key, got))
    check(("exec\t%s\tzentora.gpe\tzentora.gpe" % v.run_dir) in v.trace, "%s: no exec line" % key)
# A failure ends the same way.
v.start([v.root + "/mnt/sd/gone.txt"], "-\n", env={"ZENTORA_PAD_NEXT": nxt})
check(came_back()[:2] == [os.path.realpath(v.run_dir), "zentora.gpe 0"], "no way back after a failure")
# Without a next script the replay is over: the exec is traced only.
v.view(b"x\n", "-\nA\n-\n")
check(came_back() == [] and v.trace[-2:] == ["exec\t%s\tzentora.gpe\tzentora.gpe" % v.run_dir, "exit\t0"],
      "a replay without a next script went on: %r" % v.trace[-2:])
os.remove(os.path.join(v.run_dir, "zentora.gpe"))
# Run by hand with no ZENTORA to go back to (a desktop): it just ends.
v.view(b"x\n", "-\nA\n-\n", env={"ZENTORA_PAD_NEXT": nxt})
check(v.status == 0 and v.trace[-1] == "exit\t0" and not any(l.startswith("exec") for l in v.trace),
      "run by hand, A did not just end: %r" % v.trace[-2:])
# Started by ZENTORA (which sets ZENTORA_PROGRAM): its replay goes on with
# the next script, and ZENTORA_PROGRAM is what A starts again.
nxt_a = os.path.join(v.dir, "next-pad-a")
open(nxt_a, "w").write("-\nA\n-\n")
v.view(b"x\n", "B\n-\n", env={"ZENTORA_PROGRAM": stub, "ZENTORA_PAD_NEXT": nxt_a})
check(v.trace[-2:] == ["exec\t%s\t%s\t%s" % (v.run_dir, stub, stub), "exit\t0"] and came_back() == [],
      "started by ZENTORA: %r" % v.trace[-2:])
# ... and with nothing left of the replay for it, it ends at once.
v.view(b"x\n", "-\n", env={"ZENTORA_PROGRAM": stub})
check(v.status == 0 and v.trace == [], "the viewer replayed ZENTORA's script: %r" % v.trace[:3])
# ZENTORA cannot be started: the system menu, told that a start failed.
menu = v.root + "/usr/gp2x/gp2xmenu"
os.makedirs(os.path.dirname(menu))
with open(menu, "w") as f:
    f.write('#!/bin/sh\n{ pwd; echo "$ZENTORA_START_FAILED"; } > "%s/menu"\n' % v.dir)
os.chmod(menu, 0o755)
with open(os.path.join(v.run_dir, "zentora.gpe"), "w") as f:
    f.write("not a program\n")
os.chmod(os.path.join(v.run_dir, "zentora.gpe"), 0o755)
v.view(b"x\n", "-\nA\n-\n", env={"ZENTORA_PAD_NEXT": nxt})
got = open(v.dir + "/menu").read().splitlines() if os.path.exists(v.dir + "/menu") else []
check(got == [os.path.realpath(v.root + "/usr/gp2x"), "1"], "no way to the system menu: %r %s" % (got, v.stderr))
os.remove(os.path.join(v.run_dir, "zentora.gpe"))

# --- Screenshots of a Japanese and an English page, for a person to look at.
shots = os.environ.get("ZENTORA_SHOTS")
if shots:
    os.makedirs(shots, exist_ok=True)
    v.language(0)
    ja = ("吾輩は猫である。名前はまだ無い。\r\nどこで生れたかとんと見当がつかぬ。何でも薄暗いじめじめした所で"
          "ニャーニャー泣いていた事だけは記憶している。\r\n\tタブ\tと制御文字\x01、半角ｶﾀｶﾅ。\r\n") * 5
    v.view(ja.encode("cp932"), "-\nshot %s/view-text-ja.bmp\nHelp\nshot %s/view-help-ja.bmp\n-\n" % (shots, shots),
           name="日本語.txt")
    v.language(1)
    v.view(open(__file__, "rb").read(), "-\nRight\n-\nshot %s/view-text-en.bmp\n" % shots, name="view_text_test.py")

v.close()
print("%d failed" % len(failures) if failures else "view text: every case passed")
sys.exit(1 if failures else 0)
