#!/usr/bin/python3
"""ZENTORA -> viewer -> ZENTORA in one replay, through the real binaries.

usage: view_round_trip_test.py ZENTORA_BINARY RUN_DIR

ZENTORA_PAD_NEXT and ZENTORA_TRACE_NEXT hold ':' lists, one script and one
trace for each program that follows. When the viewer ends, ZENTORA starts in
the folder of the file it showed, on that file's page with the cursor on it;
a folder that vanished, a value outside the storage roots, and every start
not made by the viewer start at "/".
"""
import os
import shutil
import subprocess
import sys
import tempfile

from replay_support import VIEWER, check, finish

ZENTORA, RUN = os.path.realpath(sys.argv[1]), sys.argv[2]


d = tempfile.mkdtemp(prefix="zentora-round-")
run = os.path.join(d, "run")
shutil.copytree(RUN, run)
root = os.path.join(d, "root")
docs = os.path.join(root, "mnt/sd/docs")
os.makedirs(docs)
for i in range(40):
    open(os.path.join(docs, "f%02d.txt" % i), "w").write("file %d\n" % i)


def script(name, text):
    path = os.path.join(d, name)
    open(path, "w").write(text)
    return path


def trace(name):
    path = os.path.join(d, name)
    return open(path).read().splitlines() if os.path.exists(path) else []


def start(prog, args, pad, env):
    for t in ("t1", "tv", "t2"):
        if os.path.exists(os.path.join(d, t)):
            os.remove(os.path.join(d, t))
    e = {k: v for k, v in os.environ.items() if not k.startswith("ZENTORA_") and k != "DISPLAY"}
    e.update(SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy", ZENTORA_ROOT=root, ZENTORA_PAD=pad)
    e.update(env)
    return subprocess.run([prog] + args, cwd=run, env=e, capture_output=True, timeout=120).returncode


def where(lines):
    """ZENTORA's last drawn folder, the cursor's row and the name on it."""
    folder, cursor, names = None, None, {}
    for l in lines:
        f = l.split("\t")
        if f[0] != "text":
            continue
        x, y = int(f[1]), int(f[2])
        if (x, y) == (10, 24):
            folder, names = f[3], {}
        elif x == 0 and f[3] == ">":
            cursor = y
        elif x == 30:
            names[y] = f[3]
    return folder, cursor, names.get(cursor)


# The whole chain: ZENTORA opens docs, turns to its second page, moves the
# cursor onto its 4th row and opens that file; the viewer shows it and
# goes back; ZENTORA starts where it was left. Through the desktop's program
# and the console's (built here as zentora_console), whose companions must
# know ZENTORA started them as well.
z1 = script("z1", "-\nStart\n- 2\nDown\n-\nB\n- 2\nRight\n-\nDown\n-\nDown\n-\nDown\n-\nB\n- 2\n")
view = script("v", "-\nA\n-\n")
z2 = script("z2", "- 2\n")
t1, tv, t2 = (os.path.join(d, t) for t in ("t1", "tv", "t2"))
CONSOLE = os.path.join(os.path.dirname(os.path.realpath(RUN)), "zentora_console")
for flavour, program in (("desktop", ZENTORA), ("console", CONSOLE)):
    if not os.path.exists(program):
        print("round trip, %s flavour skipped: %s not built" % (flavour, program))
        continue
    status = start(program, [], z1, {"ZENTORA_TRACE": t1, "ZENTORA_PAD_NEXT": view + ":" + z2,
                                     "ZENTORA_TRACE_NEXT": tv + ":" + t2})
    first = where(trace("t1"))
    check(status == 0 and first[0] == "/mnt/sd/docs/" and first[1] == 36 + 12 * 3 and first[2],
          "%s: ZENTORA did not reach the 4th row of docs' second page: %r (status %d)" % (flavour, first, status))
    opened = [l for l in trace("t1") if l.startswith("exec")]
    check(len(opened) == 1 and opened[0].endswith("/docs/" + (first[2] or "?")),
          "%s: ZENTORA did not start the viewer on the file: %r" % (flavour, opened))
    check(any(l.startswith("text\t0\t0\t" + (first[2] or "?")) for l in trace("tv")),
          "%s: the viewer did not take the second trace of the list: %r" % (flavour, trace("tv")[:3]))
    back = where(trace("t2"))
    check(back == first, "%s: ZENTORA came back at %r, not at %r" % (flavour, back, first))

# The viewer alone, started as ZENTORA starts it: (name, the file it is given,
# what ZENTORA hands on, the folder ZENTORA starts in).
viewed = os.path.join(docs, "f39.txt")
CASES = [
    ("a file under the root", viewed, "/mnt/sd/docs/"),
    ("a folder that vanished", os.path.join(root, "mnt/sd/gone/x.txt"), "/"),
    ("a file outside the storage roots", os.path.join(root, "etc.txt"), "/"),
]
open(os.path.join(root, "etc.txt"), "w").write("x\n")
for name, given, folder in CASES:
    start(os.path.join(run, VIEWER), [given], view,
          {"ZENTORA_PROGRAM": ZENTORA, "ZENTORA_PAD": z1, "ZENTORA_PAD_NEXT": view + ":" + z2,
           "ZENTORA_TRACE_NEXT": tv + ":" + t2})
    got = where(trace("t2"))
    check(got[0] == folder and (folder == "/" or got[2] == "f39.txt"), "%s: ZENTORA started at %r" % (name, got))

# After browsing, ZENTORA's cursor is on the file shown last, not the one the
# viewer was given: pictures with Right, texts with SELECT and Down, each in
# the folder's order, as ZENTORA lists it.
import struct
import zlib


def png(path):
    """A 1 x 1 grey PNG (the standard library's zlib, no PIL needed)."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    body = chunk(b"IHDR", struct.pack(">IIBBBBB", 1, 1, 8, 0, 0, 0, 0)) + chunk(b"IDAT", zlib.compress(b"\0\x80"))
    open(path, "wb").write(b"\x89PNG\r\n\x1a\n" + body + chunk(b"IEND", b""))


mixed = os.path.join(root, "mnt/sd/mixed")
os.makedirs(mixed)
for n in ("p3.png", "t2.txt", "p1.png", "t0.txt", "p4.png", "t3.txt", "p0.png", "t1.txt", "p2.png"):
    if n.endswith(".png"):
        png(os.path.join(mixed, n))
    else:
        open(os.path.join(mixed, n), "w").write(n + "\n")
listed = os.listdir(mixed)  # the folder's order
pictures = [n for n in listed if n.endswith(".png")]
texts = [n for n in listed if n.endswith(".txt")]
CASES = [
    # (name, the file given, the viewer's script, where ZENTORA's cursor ends)
    ("pictures: Right, Right, A", pictures[0], "-\nRight\n-\nRight\n-\nA\n-\n", pictures[2]),
    ("texts: SELECT+Down twice, A", texts[0], "-\nSelect+Down\n-\nSelect+Down\n-\nA\n-\n", texts[2]),
    ("texts: SELECT+Down, SELECT+Up", texts[1], "-\nSelect+Down\n-\nSelect+Up\n-\nSelect+Up\n-\nA\n-\n",
     texts[0]),
    ("texts: Down alone stays", texts[0], "-\nDown\n-\nDown\n-\nA\n-\n", texts[0]),
]
for name, given, pad, want in CASES:
    start(os.path.join(run, VIEWER), [os.path.join(mixed, given)], z1,
          {"ZENTORA_PROGRAM": ZENTORA, "ZENTORA_PAD_NEXT": script("vb", pad) + ":" + z2,
           "ZENTORA_TRACE_NEXT": tv + ":" + t2})
    got = where(trace("t2"))
    check(got[0] == "/mnt/sd/mixed/" and got[2] == want, "%s: ZENTORA came back at %r, %s wanted" % (name, got, want))

# ZENTORA started by anything else: the hand-over value is ignored unless it
# names a file in a folder under a storage root.
CASES = [
    ("an ordinary start", None, "/"),
    ("the value set by hand", "/mnt/sd/docs/f39.txt", "/mnt/sd/docs/"),
    ("outside the roots", "/etc/passwd", "/"),
    ("a root's look-alike", "/mnt/sdx/f.txt", "/"),
    ("a way out through ..", "/mnt/sd/../../f.txt", "/"),
    ("a relative path", "mnt/sd/docs/f39.txt", "/"),
    ("an empty value", "", "/"),
    ("a folder, not a file in it", "/mnt/sd/docs/", "/"),
]
for name, value, folder in CASES:
    env = {"ZENTORA_TRACE": t2}
    if value is not None:
        env["ZENTORA_VIEWED"] = value
    start(ZENTORA, [], z2, env)
    got = where(trace("t2"))
    check(got[0] == folder, "%s: ZENTORA started at %r" % (name, got))

shutil.rmtree(d, ignore_errors=True)
finish("round trip")
