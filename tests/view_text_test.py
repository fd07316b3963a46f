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

from replay_support import VIEWER, check, finish, viewer_run_folder, write_language

RUN = sys.argv[1]
TOP = 14           # y of the first text line
ROWS = 17


class Viewer:
    def __init__(self, skins=True, half=True):
        self.dir = tempfile.mkdtemp(prefix="zentora-view-")
        self.run_dir = viewer_run_folder(self.dir, RUN, skins)
        # Without the half-width glyphs every character takes the atlas's
        # full-width glyph, 10 pixels a single-byte one (32 a line).
        if not half:
            os.remove(os.path.join(self.run_dir, "halfwidth.dat"))
        self.root = os.path.join(self.dir, "root")
        os.makedirs(self.root + "/mnt/sd")

    def language(self, lang):
        write_language(self.run_dir, lang)

    def file(self, name, data):
        path = os.path.join(self.root, "mnt/sd", name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def start(self, args, script, env=None, timeout=120, keep_place=False):
        # Each case starts with no remembered places unless it asks for them.
        if not keep_place and os.path.lexists(os.path.join(self.run_dir, "zentora.pos")):
            os.remove(os.path.join(self.run_dir, "zentora.pos"))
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


# Most cases run without halfwidth.dat (a card without it, or with a damaged
# one, shows every character full-width): the reading, paging and jumps they
# check do not depend on the glyphs' widths. The half-width lines follow.
v = Viewer(half=False)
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
    ("a character without a Shift-JIS code: its base letter or the geta mark", "é😀a\n".encode(), ["e〓a"]),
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
    # Japanese line breaking: the glyph before goes down with a closing mark
    # or small kana, an opening bracket goes down with what follows it.
    ("a closing mark does not start a line", ("あ" * 26 + "。\n").encode(), ["あ" * 25, "あ。"]),
    ("a small kana does not start a line", ("あ" * 26 + "ょう\n").encode("cp932"), ["あ" * 25, "あょう"]),
    ("an opening bracket does not end a line", ("あ" * 25 + "「い」\n").encode("euc_jp"), ["あ" * 25, "「い」"]),
    ("a voiced half-width kana is one cell", "ﾃﾞｰﾀ ﾊﾟﾊﾞｳﾞ ﾃ\n".encode("cp932"), ["デｰﾀ パバヴ ﾃ"]),
    ("one cell in EUC-JP too", "ﾃﾞｰﾀ ﾃﾞｰﾀ\n".encode("euc_jp"), ["デｰﾀ デｰﾀ"]),
    ("one cell in UTF-8 too", "ﾃﾞｰﾀ\n".encode(), ["デｰﾀ"]),
]
for name, data, want in CASES:
    got = pages(v.view(data))
    check(v.status == 0 and got and rows(got[0])[:len(want)] == want,
          "%s: first rows %r, wanted %r (status %s)" % (name, got and rows(got[0])[:len(want)], want, v.status))

# --- The encoding read, from a file's own bytes: (name, bytes, first rows,
# the encoding the status row names). JIS X 0208's own mappings of the wave
# dash, double bar, minus, dash and the cent, pound and not signs reach the
# same glyphs as their full-width twins (the trace writes those).
JIS = "\u301c\u2016\u2212\u2014\u00a2\u00a3\u00ac"
TWINS = "\uff5e\u2225\uff0d\u2015\uffe0\uffe1\uffe2"
CASES = [
    ("plain ASCII", b"abc\n", ["abc"], "ASCII"),
    ("UTF-8", JA.encode() + b"\n", [JA], "UTF-8"),
    ("UTF-8 with a few bad bytes", JA.encode() + b"\xff\n" + JA.encode() + b"\x80\n" + JA.encode(),
     [JA + "〓", JA + "〓", JA], "UTF-8"),
    ("UTF-8 cut at the end", (JA + "\n").encode() + "あ".encode()[:2], [JA, "〓〓"], "UTF-8"),
    ("UTF-8 of JIS X 0208 variants", (JIS + "\n").encode(), [TWINS], "UTF-8"),
    ("EUC-JP", JA.encode("euc_jp") + b"\n" + "ｱｲｳ".encode("euc_jp") + b"\n", [JA, "ｱｲｳ"], "EUC"),
    ("EUC-JP with ASCII among its kanji", ("1: " + JA + " (a)\n").encode("euc_jp"), ["1: " + JA + " (a)"], "EUC"),
    ("EUC-JP of JIS X 0208 variants", b"\xa1\xc1\xa1\xc2\xa1\xdd\xa1\xbd\xa1\xf1\xa1\xf2\xa2\xcc\n", [TWINS], "EUC"),
    ("Shift-JIS", JA.encode("cp932") + b"\n", [JA], "SJIS"),
    ("Shift-JIS of the Windows twins", (TWINS + "\n").encode("cp932"), [TWINS], "SJIS"),
    ("half-width katakana alone is Shift-JIS", "ｶﾀｶﾅ ﾃﾞｰﾀ\nｱｲ\n".encode("cp932"), ["ｶﾀｶﾅ デｰﾀ", "ｱｲ"], "SJIS"),
    ("Latin-1", "café crème brûlée\nnaïve Straße\n".encode("latin-1"),
     ["cafe creme brulee", "naive Strasse"], "CP1252"),
    ("Windows-1252", "“Smart” – €5 … Œuvre\n".encode("cp1252"), ["“Smart” - E5 … OEuvre"], "CP1252"),
    ("UTF-16 LE with a byte order mark", ("\ufeff" + JA + "\r\nabc\n").encode("utf-16-le"), [JA, "abc"],
     "UTF-16LE"),
    ("UTF-16 BE with a byte order mark", ("\ufeff" + JA + "\nabc\n").encode("utf-16-be"), [JA, "abc"], "UTF-16BE"),
    ("ISO-2022-JP", ("abc\n" + JA + " (a)\nxyz\n").encode("iso2022_jp"), ["abc", JA + " (a)", "xyz"], "JIS"),
    ("ISO-2022-JP with half-width katakana", ("ｶﾅ " + JA + "\n").encode("iso2022_jp_ext"), ["ｶﾅ " + JA], "JIS"),
]
for name, data, want, enc in CASES:
    got = pages(v.view(data))
    st = status_texts(v.trace)
    check(got and rows(got[0])[:len(want)] == want and st and st[-1].endswith(" " + enc),
          "%s: first rows %r, wanted %r; status %r (%s wanted)" % (name, got and rows(got[0])[:len(want)], want,
                                                                   st[-1:], enc))

# VOL+ chooses the encoding by hand, in turn, then back to the one found;
# the choice is kept with the place.
sjis = (JA + "\n").encode("cp932")
NAMES = ["[UTF-8]", "[SJIS]", "[EUC]", "[JIS]", "[CP1252]", "[UTF-16LE]", "[UTF-16BE]", "SJIS"]
got = pages(v.view(sjis, "-\n" + "VolUp\n-\n" * 8))
st = [t.split(" ")[-1] for t in status_texts(v.trace)]
check(st == ["SJIS"] + NAMES and rows(got[2])[:1] == [JA] and rows(got[1])[:1] != [JA] and rows(got[-1])[:1] == [JA],
      "VOL+ through the encodings: %r" % st)
v.view(sjis, "-\nVolUp\n-\nVolUp\n-\nVolUp\n-\nA\n-\n", name="chosen.txt")
v.start([v.root + "/mnt/sd/chosen.txt"], "-\n", keep_place=True)
check(status_texts(v.trace)[-1:] == ["LINE:1 100% [EUC]"], "the chosen encoding was not kept: %r" % status_texts(v.trace)[-1:])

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
    plain = Viewer(skins=False, half=False)
    shot = os.path.join(plain.dir, "k.bmp")
    plain.view("漢漢漢\n".encode(), "-\nshot %s\n" % shot, name="漢漢漢.txt")
    img = Image.open(shot).convert("RGB")
    for what, y in (("page", TOP), ("title row", 0)):
        cells = [[img.getpixel((x0 + dx, y + dy)) for dx in range(12) for dy in range(12)] for x0 in (0, 12, 24)]
        check(cells[0] == cells[1] == cells[2] and any(p != (0, 0, 0) for p in cells[0]),
              "three equal kanji of the %s are not three equal 12-pixel cells" % what)
    # A name longer than the title row shows its end after an ellipsis: the
    # same row as a name that is that ellipsis and end.
    name = "A" * 40 + "-the-end.txt"
    tail = name[-30:]  # 30 glyphs after the 12-pixel ellipsis fill 312 pixels
    title = []
    for n in (name, "\u2026" + tail, name[:32]):
        plain.view(b"x\n", "-\nshot %s\n" % shot, name=n)
        img = Image.open(shot).convert("RGB")
        title.append([img.getpixel((x, y)) for x in range(320) for y in range(12)])
    check(title[0] == title[1] and title[0] != title[2], "a long name does not show its end")
    plain.close()
except ImportError:
    print("(PIL missing: the glyph step is checked by the trace only)")

# --- Paging: 100 numbered lines, one wrapped.
text = b"".join(b"line %d\n" % i for i in range(1, 101)).replace(b"line 5\n", b"line 5 " + b"w" * 40 + b"\n")
first = ["line 1", "line 2", "line 3", "line 4", "line 5 " + "w" * 25, "w" * 15, "line 6"]
CASES = [
    # (name, script, first rows of the last page drawn, frames drawn, last status)
    ("first page", "-\n", first, 1, "LINE:1  19% ASCII"),
    ("Down one line", "-\nDown\n-\n", first[1:], 2, "LINE:2  20% ASCII"),
    ("Up at the top does nothing", "-\nUp\n-\n", first, 1, "LINE:1  19% ASCII"),
    ("Left at the top does nothing", "-\nLeft\n-\n", first, 1, "LINE:1  19% ASCII"),
    ("Down then Up", "-\nDown\n-\nUp\n-\n", first, 3, "LINE:1  19% ASCII"),
    ("Up into a wrapped line", "-\nDown\n-\nDown\n-\nDown\n-\nDown\n-\nDown\n-\nDown\n-\nUp\n-\n",
     ["w" * 15, "line 6"], 8, "LINE:6  24% ASCII"),
    ("Right one page", "-\nRight\n-\n", ["line 17", "line 18"], 2, "LINE:18  35% ASCII"),
    ("Right then Left", "-\nRight\n-\nLeft\n-\n", first, 3, "LINE:1  19% ASCII"),
    ("Right stops at the last page", "-\n" + "Right\n-\n" * 8, ["line 85", "line 86"], 6, "LINE:86 100% ASCII"),
    ("Down stops once the last line is shown", "-\n" + "Right\n-\n" * 4 + "Down\n-\n" * 20,
     ["line 84", "line 85"], 5 + 16, "LINE:85 100% ASCII"),
    ("back from the end, page by page", "-\n" + "Right\n-\n" * 5 + "Left\n-\n" * 5, first, 11, "LINE:1  19% ASCII"),
]
for name, script, want, frames, status in CASES:
    got = pages(v.view(text, script))
    check(len(got) == frames and rows(got[-1])[:len(want)] == want and status_texts(v.trace)[-1] == status,
          "%s: %d frames (%d wanted), rows %r (%r wanted), status %r (%r wanted)" %
          (name, len(got), frames, got and rows(got[-1])[:len(want)], want, status_texts(v.trace)[-1:], status))

# --- A held arrow repeats: at its first pass, then at pass 18 and every 6th
# after it, counted in passes (one per script refresh), so a replay is exact.
# (name, script, the page's first line, frames drawn)
CASES = [
    ("Down held 1 pass", "-\nDown\n-\n", 2, 2),
    ("Down held 17 passes: no repeat yet", "-\nDown 17\n-\n", 2, 2),
    ("Down held 18 passes: the first repeat", "-\nDown 18\n-\n", 3, 3),
    ("Down held 23 passes", "-\nDown 23\n-\n", 3, 3),
    ("Down held 24 passes: the second repeat", "-\nDown 24\n-\n", 4, 4),
    ("Down held 60 passes", "-\nDown 60\n-\n", 10, 10),
    ("two holds count apart", "-\nDown 20\n-\nDown 20\n-\n", 5, 5),
    ("Right held 30 passes: four pages", "-\nRight 30\n-\n", 1 + 4 * 17, 5),
    ("Up held after a page on", "-\nRight\n-\nUp 24\n-\n", 18 - 3, 5),
    ("Left held stops at the start", "-\nRight 18\n-\nLeft 60\n-\n", 1, 5),
    ("Right held stops at the last page", "-\nRight 600\n-\n", 86, 6),
]
for name, script, line, frames in CASES:
    got = pages(v.view(text, script))
    st = status_texts(v.trace)
    check(len(got) == frames and st[-1].startswith("LINE:%d " % line),
          "%s: %d frames (%d wanted), status %r (line %d wanted)" % (name, len(got), frames, st[-1:], line))

# --- Jumps: X (14) the start, Y (15) the last full page, the shoulders (10,
# 11) a tenth of the text back and on, each from the start of the line at the
# byte it lands on. (name, script, first rows of the last page, status)
numbered = [l.decode() for l in text.split(b"\n")]
def line_at(byte):
    """The text line (without its end) holding byte `byte` of text."""
    return text[:byte].count(b"\n")
tenth = len(text) // 10
last = ["line 84", "line 85"]
CASES = [
    ("Y: the last full page, its line counted", "-\n15\n-\n", last, "LINE:85 100% ASCII"),
    ("Y twice draws once", "-\n15\n-\n15\n-\n", last, "LINE:85 100% ASCII"),
    ("Y then X: the start", "-\n15\n-\n14\n-\n", first, "LINE:1  19% ASCII"),
    ("Y then Up: the line before", "-\n15\n-\nUp\n-\n", ["line 83", "line 84"], "LINE:84  98% ASCII"),
    ("Y then Left: the page before", "-\n15\n-\nLeft\n-\n", ["line 67", "line 68"], "LINE:68  83% ASCII"),
    ("Y then Left to the start: the line known again", "-\n15\n-\n" + "Left\n-\n" * 6, first,
     "LINE:1  19% ASCII"),
    ("11: a tenth on", "-\n11\n-\n", [numbered[line_at(tenth)]], None),
    ("11 twice", "-\n11\n-\n11\n-\n", None, None),
    ("11 held jumps once", "-\n11 40\n-\n", [numbered[line_at(tenth)]], None),
    ("11 many times stops at the last page", "-\n" + "11\n-\n" * 12, last, "LINE:85 100% ASCII"),
    ("10 at the start does nothing", "-\n10\n-\n", first, "LINE:1  19% ASCII"),
    ("11 then 10: the start", "-\n11\n-\n10\n-\n", first, "LINE:1  19% ASCII"),
    ("Y then 10: a tenth back from the last page", "-\n15\n-\n10\n-\n",
     [numbered[line_at(text.index(b"line 84\n") - tenth)]], None),
]
for name, script, want, status in CASES:
    got = pages(v.view(text, script))
    r = rows(got[-1])
    st = status_texts(v.trace)[-1]
    ok = (want is None or r[:len(want)] == want) and (status is None or st == status)
    if name == "11 twice":
        once = rows(pages(v.view(text, "-\n11\n-\n"))[-1])
        ok = r[0] != once[0] and r[0] == numbered[line_at(text.index((once[0] + "\n").encode()) + tenth)]
    if name == "Y twice draws once":
        ok = ok and len(got) == 2
    check(ok, "%s: rows %r (%r wanted), status %r (%r wanted)" % (name, r[:2], want, st, status))

# --- Search: B opens ZENTORA's entry line (Up and Down cycle a position's
# character, Right moves on, B accepts, A cancels), the first place from the
# page's top comes to the top, marked; SELECT with Right and Left finds the
# next and the previous; a term not there says so and the page stays.
CHARSET = " _.-abcdefghijjklmnopqrstuvwxyz0123456789"
def typed(term):
    keys = ""
    for ch in term:
        i = CHARSET.rindex(ch)
        keys += ("Up\n-\n" * i) if i <= 20 else ("Down\n-\n" * (41 - i))
        keys += "Right\n-\n"
    return "B\n-\n" + keys + "B\n-\n"
def hits(trace):
    return [l.split("\t")[1:] for l in trace if l.startswith("search-hit")]
CASES = [
    # (name, script after the first page, the last page's first row, the status's line)
    ("the first place from the page", typed("line 5"), "line 5 " + "w" * 25, "LINE:5 "),
    ("in any case", typed("LINE 5".lower()), "line 5 " + "w" * 25, "LINE:5 "),
    ("the next", typed("line 5") + "Select+Right\n-\n", "line 50", "LINE:51 "),
    ("the next twice", typed("line 5") + "Select+Right\n-\nSelect+Right\n-\n", "line 51", "LINE:52 "),
    ("the next, then the previous", typed("line 5") + "Select+Right\n-\nSelect+Right\n-\nSelect+Left\n-\n",
     "line 50", "LINE:51 "),
    ("at the text's end", typed("line 100"), "line 100", "LINE:101 "),
    ("not found: the page stays", typed("zzz"), "line 1", "NOT FOUND"),
    ("the entry cancelled", "B\n-\nUp\n-\nA\n-\n", "line 1", "LINE:1 "),
]
for name, script, row, status in CASES:
    got = pages(v.view(text, "-\n" + script + "-\n"))
    st = status_texts(v.trace)
    ok = rows(got[-1])[:1] == [row] and st and st[-1].startswith(status)
    if status.startswith("LINE") and row != "line 1":
        ok = ok and hits(v.trace) and hits(v.trace)[-1][1] == "0"
    check(ok, "search, %s: first row %r (%r wanted), status %r (%r wanted), hits %r" %
          (name, rows(got[-1])[:1], row, st[-1:], status, hits(v.trace)[-1:]))
# The term is kept with the place: in the text reopened SELECT with Right
# finds it without typing (from the page's top: here the page kept).
v.view(text, "-\n" + typed("line 5") + "Select+Right\n-\nA\n-\n", name="s.txt")
got = pages(v.start([v.root + "/mnt/sd/s.txt"], "-\nSelect+Right\n-\nSelect+Right\n-\n", keep_place=True))
check([rows(g)[0] for g in got] == ["line 50", "line 50", "line 51"] and len(hits(v.trace)) == 2,
      "the term kept with the place: %r" % [rows(g)[0] for g in got])
# Kana and kanji cannot be typed on the entry line; the text's encoding
# holds the typed term: in UTF-16 too.
got = pages(v.view(("\ufeff" + "あ\n" * 40 + "the end\n").encode("utf-16-le"), "-\n" + typed("end") + "-\n"))
check(rows(got[-1])[:1] == ["the end"], "search in UTF-16: %r" % rows(got[-1])[:1])

# --- The place is remembered: a text reopened shows the page it was left on,
# unless it changed since; a damaged or linked memory file is no reason to
# fail. Run 1 turns two pages and ends with A; run 2 only looks.
pos = os.path.join(v.run_dir, "zentora.pos")
left = ["line 34", "line 35"]
def two_runs(before=None, between=None, name="p.txt"):
    v.view(text, "-\n", name=name)  # no place yet
    if before:
        before()
    v.start([v.file(name, text)], "-\nRight\n-\nRight\n-\nA\n-\n", keep_place=True)
    if between:
        between()
    v.start([v.root + "/mnt/sd/" + name], "-\n", keep_place=True)
    return rows(pages(v.trace)[-1])[:2], status_texts(v.trace)[-1:]
got = two_runs()
check(got == (left, ["LINE:35  51% ASCII"]), "the place was not remembered: %r" % (got,))
check(two_runs(name="q.txt")[0] == left and two_runs(name="p.txt")[0] == left, "two files' places were mixed up")
def touch():
    path = v.root + "/mnt/sd/p.txt"
    os.utime(path, (os.path.getatime(path), os.path.getmtime(path) - 10))
check(two_runs(between=touch)[0] == first[:2], "a changed file did not start at its top")
def damage():
    with open(pos, "r+b") as f:
        f.seek(20)
        f.write(b"\xff" * 9)
        f.truncate(300)
check(two_runs(between=damage)[0] == first[:2] and v.status == 0, "a damaged memory file: %r" % v.stderr)
check(two_runs()[0] == left, "a damaged memory file was not written afresh")
target = os.path.join(v.dir, "elsewhere.pos")
def link():
    open(target, "wb").write(b"mine\n")
    os.symlink(target, pos)
got = two_runs(before=link)
check(got[0] == first[:2] and os.path.islink(pos) and open(target, "rb").read() == b"mine\n",
      "a linked memory file was followed or replaced: %r" % (got,))
os.remove(pos)
def folder():
    os.mkdir(pos)
check(two_runs(before=folder)[0] == first[:2] and v.status == 0 and os.path.isdir(pos), "a folder named like the memory file")
os.rmdir(pos)

# A full card: the save cannot be made, the old memory file stays whole and
# no new one is left behind; the viewer ends as ever.
card = os.path.join(v.dir, "card")
os.mkdir(card)
if os.geteuid() != 0 or subprocess.run(["mount", "-t", "tmpfs", "-o", "size=128k", "tmpfs", card]).returncode:
    print("(no tmpfs: the full card is not tried)")
else:
    run_dir = v.run_dir
    try:
        for n in (VIEWER, "font.dat", "skin"):
            os.symlink(os.path.join(run_dir, n), os.path.join(card, n))
        v.run_dir = card
        cpos = os.path.join(card, "zentora.pos")
        v.start([v.file("p.txt", text)], "-\nRight\n-\nRight\n-\nA\n-\n")
        kept = open(cpos, "rb").read()
        fill = os.open(os.path.join(card, "filler"), os.O_WRONLY | os.O_CREAT)
        for size in (4096, 1):
            try:
                while os.write(fill, b"\0" * size):
                    pass
            except OSError:
                pass
        os.close(fill)
        v.start([v.root + "/mnt/sd/p.txt"], "-\nRight\n-\nA\n-\n", keep_place=True)
        check(v.status == 0 and open(cpos, "rb").read() == kept and not os.path.exists(cpos + ".new"),
              "a full card: status %d, memory file kept %s" % (v.status, open(cpos, "rb").read() == kept))
        v.start([v.root + "/mnt/sd/p.txt"], "-\n", keep_place=True)
        check(rows(pages(v.trace)[-1])[:2] == left, "a full card lost the place kept before")
    finally:
        v.run_dir = run_dir
        subprocess.run(["umount", "-l", card])

# Japanese position text.
v.language(0)
v.view(b"a\n")
check(status_texts(v.trace) == ["行:1 100% ASCII"], "Japanese position: %r" % status_texts(v.trace))
v.language(1)

# --- Help shows the keys; the page comes back after it.
v.view(text, "-\nHelp 3\n-\nDown\n-\n")
helps = [l for l in v.trace if l.startswith("text\t65\t")]
check(any("ＴＥＸＴ　ＨＥＬＰ" in l for l in helps) and any("ＬＩＮＥ" in l for l in helps)
      and any("Ｘ：ＳＴＡＲＴ" in l for l in helps)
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
check(rows(got[0])[:2] == ["0000000 The quick brown fox ", "jumps over the lazy dog."] and
      rows(got[-1])[:2] == ["jumps over the lazy dog.", "0000324 The quick brown fox "] and len(got) == 44,
      "the 60 MB file: %d frames, last %r" % (len(got), got and rows(got[-1])[:2]))
check(status_texts(v.trace)[-1] == "LINE:648   0% ASCII", "60 MB file position: %r" % status_texts(v.trace)[-1:])
# A tenth on in a text of one line end: on by screen lines, never back.
rowed = b"".join(b"%031d|" % i for i in range(60)) + b"\n"  # 60 rows of 32, a tenth is 6 rows
got = pages(v.view(rowed, "-\n11\n-\n11\n-\n"))
check([rows(g)[0] for g in got] == ["%031d|" % i for i in (0, 6, 12)],
      "a tenth on in one long line: %r" % [rows(g)[0] for g in got])

# A tenth on in a text of one line far longer than the look back for a line
# end: each press a tenth of the bytes on, at that byte itself.
cells = b"".join(b"%031d|" % i for i in range(3200))  # 100 KB, no line end
tenth = len(cells) // 10
got = pages(v.view(cells, "-\n" + "11\n-\n" * 3))
want = [cells[k * tenth:k * tenth + 32].decode() for k in range(4)]
check([rows(g)[0] for g in got] == want and status_texts(v.trace)[-1].endswith("30% ASCII"),
      "a tenth on in a 100 KB line: %r, %r (%r wanted)" % ([rows(g)[0] for g in got], status_texts(v.trace)[-1:],
                                                          want))
# The line's number is known after a jump near the start or the page's known top.
lined = b"".join(b"line %d\n" % i for i in range(1, 2001))
at = lined[:len(lined) // 10].count(b"\n") + 1
got = pages(v.view(lined, "-\n11\n-\n"))
check(rows(got[-1])[0] == "line %d" % at and status_texts(v.trace)[-1].startswith("LINE:%d " % at),
      "a tenth on in a short text: %r %r (line %d wanted)" % (rows(got[-1])[:1], status_texts(v.trace)[-1:], at))

# Jumps into lines longer than the look back land on a character's first
# byte in every encoding: each jumped page's first row is whole kana.
KANA = "あいうえおかきくけこ"
for enc in ("cp932", "euc_jp", "utf-8", "iso2022_jp", "utf-16-le", "utf-16-be"):
    for lead in ("", "a"):
        for end in ("", "\n"):
            data = (("\ufeff" if enc.startswith("utf-16") else "") + lead + KANA * 2000 + end).encode(enc)
            for script in ("-\n15\n-\n", "-\n11\n-\n11\n-\n", "-\n15\n-\n10\n-\n", "-\n15\n-\nUp\n-\n"):
                got = pages(v.view(data, script))
                first_rows = [rows(g)[0] for g in got[1:]]
                check(got and all(r and all(c in KANA for c in r) for r in first_rows),
                      "%s %r %r %r: jumped pages start %r" % (enc, lead, end, script, [r[:4] for r in first_rows]))

# Jumps in the 60 MB file: the last full page, a tenth on, then a line down.
v.start([big], "-\n15\n-\n")
r = rows(pages(v.trace)[-1])
check(len(r) == 17 and r[-2:] == ["%07d The quick brown fox " % 99999,
                                   "jumps over the lazy dog."], "the 60 MB file's end: %r" % r[-2:])
v.start([big], "-\n15\n-\nLeft\n-\nUp\n-\n")
r = rows(pages(v.trace)[-1])
check(r[:2] == ["jumps over the lazy dog.", "0099983 The quick brown fox "],
      "the 60 MB file's end, a page and a line back: %r" % r[:2])
v.start([big], "-\n11\n-\nDown\n-\n")
r = rows(pages(v.trace)[-1])
at = size // 10 // (len(block) // 100000) % 100000
check(r[:2] == ["jumps over the lazy dog.", "%07d The quick brown fox " % (at + 1)],
      "the 60 MB file a tenth on: %r (line %07d then a line down wanted)" % (r[:2], at))
# A search through the 60 MB file that A stops: the page stays, nothing is said.
v.start([big], "-\n" + typed("zzz") + "-\nA 3\n-\n")
check(rows(pages(v.trace)[-1])[:1] == ["0000000 The quick brown fox "] and "search-not-found" not in v.trace and
      v.status == 0, "a search stopped by A: %r" % v.trace[-4:])
one = os.path.join(v.root, "mnt/sd/one.txt")
with open(one, "wb") as f:
    f.write(b"0123456789abcdefghijklmnopqrstuv" * 400000)  # 12.8 MB, no line end
v.start([one], "-\n" + "Right\n-\n" * 3 + "Left\n-\n" + "Up\n-\n")
got = pages(v.trace)
check(len(got) == 6 and rows(got[-1])[0] == "0123456789abcdefghijklmnopqrstuv" and
      status_texts(v.trace)[-1] == "LINE:34   0% ASCII", "one long line: %r" % status_texts(v.trace)[-2:])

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
# Its message names the program that was tried, and why it failed.
check("cannot start ZENTORA again: zentora.gpe: Exec format error" in v.stderr,
      "the message does not name what was tried: %r" % v.stderr)
os.remove(os.path.join(v.run_dir, "zentora.gpe"))

# --- Half-width glyphs (halfwidth.dat in the run folder, as on the card):
# ASCII, Latin letters and half-width katakana 6 pixels wide, 53 a line;
# Latin words wrapped at spaces; Japanese as before.
h = Viewer()
h.language(1)
CASES = [
    ("53 half-width columns a line", b"0123456789" * 6 + b"\n", ["0123456789" * 5 + "012", "3456789"]),
    ("a word that does not fit goes down whole", b"x" * 50 + b" word end\n", ["x" * 50 + " ", "word end"]),
    ("a word longer than a line is cut", b"y" * 60 + b"\n", ["y" * 53, "y" * 7]),
    ("... where the line it starts in ends", b"an " + b"y" * 60 + b"\n", ["an " + "y" * 50, "y" * 10]),
    ("a tab goes to the next stop of 48 pixels", b"a\tb\n\tc\nabcdefgh\ti\n", ["a<48>b", "<48>c", "abcdefgh<96>i"]),
    ("Latin-1 letters half-width", "café crème brûlée\nnaïve Straße\n".encode("latin-1"),
     ["café crème brûlée", "naïve Straße"]),
    ("Windows-1252: the letters the font has half-width, the rest as before",
     "“Smart” – €5 … Œuvre Šž\n".encode("cp1252"), ["“Smart” - €5 … Œuvre Šž"]),
    ("UTF-8 Latin letters too", "Ærøskøbing ½ 3°C ±1\n".encode(), ["Ærøskøbing ½ 3°C ±1"]),
    ("a half-width letter and 26 double-byte glyphs fit a line", ("a" + "あ" * 27 + "\n").encode(),
     ["a" + "あ" * 26, "あ"]),
    ("a closing mark does not start a line", ("あ" * 26 + "。\n").encode(), ["あ" * 25, "あ。"]),
    ("an opening bracket does not end a line", ("あ" * 25 + "「い」\n").encode("euc_jp"), ["あ" * 25, "「い」"]),
    ("a voiced half-width kana is one cell", "ﾃﾞｰﾀ ﾊﾟﾊﾞｳﾞ ﾃ\n".encode("cp932"), ["デｰﾀ パバヴ ﾃ"]),
]
for name, data, want in CASES:
    got = pages(h.view(data))
    check(h.status == 0 and got and rows(got[0])[:len(want)] == want,
          "half-width, %s: first rows %r, wanted %r (status %s)" % (name, got and rows(got[0])[:len(want)], want,
                                                                   h.status))

# Prose of lines of many lengths: a page reached by a jump lays out the same
# screen lines as the pages turned to it from the start.
WORDS = "the quick brown fox jumps over lazy dog and a licence of free software".split()
prose = b"".join((" ".join(WORDS[(i * 7 + k) % len(WORDS)] for k in range(i % 23)) + "\n").encode()
                 for i in range(250))
turned = {}
got = pages(h.view(prose, "-\n" + "Right\n-\n" * 60))
for page, st in zip(got, status_texts(h.trace)):
    line = int(st.split()[0].split(":")[1])
    for k, r in enumerate(rows(page)):
        turned[line + k] = r
check(len(turned) > 250 and len(prose) < 16000 and any(len(r) > 45 for r in turned.values()),
      "the prose turned page by page: %d screen lines" % len(turned))
for script in ("-\n15\n-\n", "-\n11\n-\n11\n-\n11\n-\n", "-\n15\n-\nLeft\n-\nLeft\n-\nUp\n-\n", "-\n15\n-\n10\n-\n"):
    got = pages(h.view(prose, script))
    st = status_texts(h.trace)[-1]
    line = int(st.split()[0].split(":")[1])
    r = rows(got[-1])
    check(r == [turned.get(line + k) for k in range(len(r))],
          "jumped (%r) to line %d: %r, turned to it: %r" % (script, line, r[:3], [turned.get(line + k) for k in range(3)]))

# Wrapping off (SELECT + B): lines run on past the screen, Left and Right pan
# by 8 columns, the status row names the first column shown; kept with the
# place. The trace holds what the screen shows.
table = b"".join(b"| %03d | %-40s | %-40s |\n" % (i, b"name %d" % i, b"value " * (i % 7)) for i in range(60))
first_row = table.split(b"\n")[0].decode()
got = pages(h.view(table, "-\nSelect+B\n-\nRight\n-\nRight\n-\nLeft\n-\n", name="table.txt"))
st = status_texts(h.trace)
check([rows(g)[0] for g in got] == [first_row[:53], first_row[:53], first_row[8:61], first_row[16:69],
                                    first_row[8:61]] and
      rows(got[0])[1] != table.split(b"\n")[1].decode()[:53] and rows(got[1])[1] == table.split(b"\n")[1].decode()[:53]
      and [t.split()[-1] for t in st] == ["ASCII", "COL:1", "COL:9", "COL:17", "COL:9"] and "wrap\toff" in h.trace,
      "wrapping off and panning: %r, status %r" % ([rows(g)[0] for g in got], st))
# Right stops once the page's longest line ends on the screen.
got = pages(h.view(table, "-\nSelect+B\n-\n" + "Right\n-\n" * 12))
check(len(first_row) == 93 and len(got) == 7 and rows(got[-1])[0] == first_row[40:],
      "panning past the lines: %r" % [rows(g)[0] for g in got][-2:])
# Kept with the place, and back on.
h.view(table, "-\nSelect+B\n-\nA\n-\n", name="kept.txt")
got = pages(h.start([h.root + "/mnt/sd/kept.txt"], "-\nSelect+B\n-\n", keep_place=True))
st = status_texts(h.trace)
check(st[:1] == ["LINE:1  28% ASCII COL:1"] and st[-1] == "LINE:1  14% ASCII" and rows(got[-1])[:2] ==
      [first_row[:53], "|"], "wrapping off kept with the place, then on: %r %r" % (st, rows(got[-1])[:2]))

# A damaged glyph file: every character full-width again, 32 a line.
with open(os.path.join(h.run_dir, "halfwidth.dat"), "r+b") as f:
    f.seek(100)
    f.write(b"\xff\x00")
got = pages(h.view(b"x" * 40 + b"\n"))
check(h.status == 0 and rows(got[0])[:2] == ["x" * 32, "x" * 8], "a damaged halfwidth.dat: %r" % rows(got[0])[:2])
shutil.copy(os.path.join(RUN, "halfwidth.dat"), h.run_dir)

# The screen: 53 equal glyphs 6 pixels apart fill a line to x 318, and an
# accented letter is its own glyph, not its base letter's.
try:
    from PIL import Image
    plain = Viewer(skins=False)
    shot = os.path.join(plain.dir, "m.bmp")
    plain.view(b"e\n" + "é\n".encode() + b"m" * 53 + b"\n", "-\nshot %s\n" % shot)
    img = Image.open(shot).convert("RGB")
    cells = [[img.getpixel((x0 + dx, TOP + 24 + dy)) for dx in range(6) for dy in range(12)]
             for x0 in range(0, 318, 6)]
    check(all(c == cells[0] for c in cells) and any(p != (0, 0, 0) for p in cells[0]),
          "53 m are not 53 equal 6-pixel cells")
    e = [img.getpixel((dx, TOP + dy)) for dx in range(6) for dy in range(12)]
    acute = [img.getpixel((dx, TOP + 12 + dy)) for dx in range(6) for dy in range(12)]
    check(e != acute and any(p != (0, 0, 0) for p in acute), "é is drawn as e")
    plain.close()
except ImportError:
    print("(PIL missing: the half-width glyphs are checked by the trace only)")

# --- Screenshots of a Japanese and an English page, for a person to look at.
shots = os.environ.get("ZENTORA_SHOTS")
if shots:
    os.makedirs(shots, exist_ok=True)
    v.language(0)
    ja = ("吾輩は猫である。名前はまだ無い。\r\nどこで生れたかとんと見当がつかぬ。何でも薄暗いじめじめした所で"
          "ニャーニャー泣いていた事だけは記憶している。\r\n\tタブ\tと制御文字\x01、半角ｶﾀｶﾅ。\r\n") * 5
    v.view(ja.encode("cp932"), "-\nshot %s/view-text-ja.bmp\nHelp\nshot %s/view-help-ja.bmp\n-\n" % (shots, shots),
           name="日本語.txt")
    h.view(ja.encode("cp932"), "-\nshot %s/view-text-ja-half.bmp\n" % shots, name="日本語.txt")
    v.language(1)
    v.view(open(__file__, "rb").read(), "-\nRight\n-\nshot %s/view-text-en.bmp\n" % shots, name="view_text_test.py")
    h.view(open(__file__, "rb").read(), "-\nRight\n-\nshot %s/view-text-en-half.bmp\n" % shots,
           name="view_text_test.py")
    h.view(open(__file__, "rb").read(), "-\nSelect+B\n-\nRight\n-\nshot %s/view-text-en-wide.bmp\n" % shots,
           name="view_text_test.py")

h.close()
v.close()
finish("view text")
