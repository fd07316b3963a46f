#!/usr/bin/python3
"""Monkey soak: a long replay of random button states against a generated
storage tree, then the invariants, from the trace and the tree:

  - the program ran to the end of its script (exit 0 in the trace, exit
    status 0, nothing on stderr: no crash, no sanitizer report);
  - every regular file holds the bytes of a file the tree started with (its
    own or an exact copy): nothing partial, truncated or temporary;
  - a file that is gone was deleted or moved, as the trace shows;
  - the settings file holds three valid bytes.

Names in the tree include a newline, a tab, a backslash and other control
bytes; the trace writes such bytes as \\xNN, and the checker reads every path
back to its bytes before it compares.

usage: soak.py BINARY RUN_DIR [--seed N] [--refreshes N] [--work DIR] [--keep]

Every run of one seed replays the same buttons over the same tree. B on a
file would start a program: the tree holds no .gpe/.gpu file and no file is
a program (pasted copies get execute bits, but no file starts like a program:
each begins with "ZT"), and the programs that ./extdata.dat names do not
exist, so every open matches nothing or fails to exec and comes back; an exec
that succeeded would end the replay early and fail the soak.
"""
import argparse
import hashlib
import os
import random
import re
import shutil
import stat
import subprocess
import sys
import tempfile
import time

BUTTONS = ["Up", "Down", "Left", "Right", "A", "B", "R", "Start", "Select", "VolUp", "Help"]
# How often each single button is drawn: the direction pad, A and B are what
# reach the operations, the editor and the dialog; the rest visit the other
# screens now and then.
WEIGHTS = {"-": 30, "Up": 12, "Down": 14, "Left": 5, "Right": 5, "A": 9, "B": 9,
           "R": 1.5, "Start": 1.0, "Select": 0.4, "VolUp": 0.6, "Help": 0.4}


def make_tree(root, rng):
    """The console's storage: two roots, folders, files of many sizes with
    unique contents, Japanese and odd names. Returns {path: sha1}."""
    files = {}

    def put(rel, size):
        path = os.path.join(root, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        head = ("ZT%06d:%s:" % (len(files), rel)).encode()
        body = head + bytes(rng.getrandbits(8) for _ in range(min(size, 4096)))
        if size > len(body):
            body += b"\0" * (size - len(body))
        body = body[:max(size, len(head))]
        with open(path, "wb") as f:
            f.write(body)
        files[path] = hashlib.sha1(body).hexdigest()

    # An F100: the probe files, and the system folder the filer can reach.
    put("usr/gp2x/imgmain/button.png", 10)
    put("usr/gp2x/irqbattery", 10)
    names = ["readme.txt", "a.b.c", "noext", ".hidden", "日本語.txt", "ファイル名.dat",
             "café.txt", "x" * 60 + ".txt", "song.mp3", "photo.png", "notes.longextension",
             "copy[0].txt", "spaces in name.txt", "UPPER.TXT",
             "two\nlines.txt", "tab\there.txt", "back\\slash\\x41.txt", "ctl\x01\x1b\x7f.bin"]
    for top in ["mnt/sd", "mnt/nand"]:
        os.makedirs(os.path.join(root, top), exist_ok=True)
        for d in ["", "music", "docs", "docs/old", "pics", "empty", "深い/フォルダ"]:
            dp = os.path.join(top, d) if d else top
            os.makedirs(os.path.join(root, dp), exist_ok=True)
            if d == "empty":
                continue
            for i, n in enumerate(rng.sample(names, 5)):
                size = rng.choice([0, 1, 100, 4096, 65536, 300000])
                put(os.path.join(dp, n if i else "f%d_%s" % (len(files), n)), size)
    # Names a raw trace line could not carry, where the soak starts: each one
    # moved or deleted must read back from the trace to the very file.
    for n in ("two\nlines.txt", "tab\there.txt", "back\\slash\\x41.txt", "cr\r\x01.dat"):
        put("mnt/sd/" + n, rng.choice([1, 100, 4096]))
    # One folder with more than a page of entries, one big file.
    for i in range(40):
        put("mnt/sd/music/track%02d.ogg" % i, rng.choice([10, 2000]))
    put("mnt/sd/big.bin", 2_500_000)
    return files


def make_script(path, rng, refreshes):
    states = list(WEIGHTS)
    weights = [WEIGHTS[s] for s in states]
    total = 0
    with open(path, "w") as f:
        f.write("# monkey soak, %d refreshes\n" % refreshes)
        while total < refreshes:
            s = rng.choices(states, weights)[0]
            if rng.random() < 0.04:  # now and then two at once
                s = "+".join(sorted({s if s != "-" else "B", rng.choice(BUTTONS)}))
            n = rng.choice([1, 1, 1, 2, 3, 8])
            n = min(n, refreshes - total)
            f.write("%s %d\n" % (s, n))
            total += n


def sha1(path):
    h = hashlib.sha1()
    with open(path, "rb") as f:
        while True:
            b = f.read(1 << 20)
            if not b:
                return h.hexdigest()
            h.update(b)


ESCAPE = re.compile(r"\\x([0-9A-Fa-f]{2})")


def unescape(field):
    """A trace field back to the name's bytes (as os.walk gives them)."""
    return ESCAPE.sub(lambda m: chr(int(m.group(1), 16)), field)


def check(root, run, trace_path, files, status, stderr_text):
    faults = []
    # Names are bytes: keep what is not UTF-8 as os.walk does.
    lines = open(trace_path, "rb").read().decode("utf-8", "surrogateescape").split("\n")
    if status != 0:
        faults.append("exit status %d" % status)
    if stderr_text.strip():
        faults.append("stderr: " + stderr_text.strip()[:3000])
    if not any(l == "exit\t0" for l in lines[-3:]):
        faults.append("the trace does not end with the script: " + repr(lines[-3:]))
    execs = [unescape(l) for l in lines if l.startswith("exec\t")]
    # The tree as the trace says it must be: console path -> the bytes' hash
    # (None: a copy made by a paste, which must equal some original).
    model = {p[len(root):]: h for p, h in files.items()}
    kinds = {"text": 4, "flip": 1, "delay": 2, "skin": 2, "save": 4, "shot": 2, "exit": 2,
             "unlink": 2, "rmdir": 2, "mkdir": 2, "rename": 3, "link": 3}
    for i, l in enumerate(lines[:-1]):  # the last is what follows the final newline
        p = l.split("\t")
        if not (kinds.get(p[0]) == len(p) or (p[0] == "exec" and len(p) >= 4)):
            faults.append("trace line %d is not one whole event: %r" % (i + 1, l[:200]))
    for l in lines:
        p = [unescape(f) for f in l.split("\t")]
        if p[0] == "unlink" and len(p) == 2:
            model.pop(p[1], None)
        elif p[0] == "link" and len(p) == 3:
            if p[1] in model:
                model[p[2]] = model[p[1]]
        elif p[0] == "rename" and len(p) == 3:
            a, b = p[1], p[2]
            if a in model:
                model[b] = model.pop(a)
            elif ".zentora-paste-" in a:
                model[b] = None  # a finished copy gets its name
            else:  # a folder: everything below it moves along
                pre = a.rstrip("/") + "/"
                for k in [k for k in model if k.startswith(pre)]:
                    model[b.rstrip("/") + "/" + k[len(pre):]] = model.pop(k)
    originals = set(files.values())
    seen = 0
    for d, dirs, names in os.walk(root):
        for n in names + dirs:
            p = os.path.join(d, n)
            st = os.lstat(p)
            if "zentora-paste" in n or n.endswith(".tmp"):
                faults.append("temporary file left: " + p)
            if stat.S_ISREG(st.st_mode):
                seen += 1
                console = p[len(root):]
                h = sha1(p)
                if console not in model:
                    faults.append("a file the trace never made: %s (%d bytes)" % (console, st.st_size))
                elif model[console] is not None and model[console] != h:
                    faults.append("bytes changed: " + console)
                if h not in originals:
                    faults.append("file with bytes of no original (partial or damaged): %s (%d bytes)" % (console, st.st_size))
            elif not stat.S_ISDIR(st.st_mode):
                faults.append("neither file nor folder: " + p)
    for console in model:
        if not os.path.isfile(root + console):
            faults.append("missing without a delete or move in the trace: " + console)
    sav = os.path.join(run, "zentora.sav")
    try:
        b = open(sav, "rb").read()
        if len(b) != 3 or b[0] > 1 or b[1] > 1 or b[2] > 49:
            faults.append("settings file is not three valid bytes: %r" % b)
    except OSError as e:
        faults.append("settings file: %s" % e)
    counts = {k: sum(1 for l in lines if l.startswith(k + "\t")) for k in
              ("unlink", "rename", "mkdir", "rmdir", "save", "skin", "exec", "text")}
    counts["flip"] = sum(1 for l in lines if l == "flip")
    return faults, counts, seen, execs


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("binary")
    ap.add_argument("run_dir")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--refreshes", type=int, default=200000)
    ap.add_argument("--work")
    ap.add_argument("--keep", action="store_true")
    a = ap.parse_args()

    base = "/dev/shm" if os.access("/dev/shm", os.W_OK) else None
    work = a.work or tempfile.mkdtemp(prefix="zentora-soak-", dir=base)
    shutil.rmtree(work, ignore_errors=True)
    root, run = os.path.join(work, "root"), os.path.join(work, "run")
    os.makedirs(root)
    shutil.copytree(a.run_dir, run)
    for n in ("zentora.sav",):
        if os.path.exists(os.path.join(run, n)):
            os.remove(os.path.join(run, n))
    # Associations whose programs are nowhere: opening a .txt tries a folder
    # that does not exist, a .dat a program missing from the run folder; both
    # fail and come back. .zzz matches no file.
    with open(os.path.join(run, "extdata.dat"), "w") as f:
        f.write(".txt,/mnt/sd/nothing/viewer.gpe -x\n.dat,missing-viewer\n.zzz,/x/y.gpe\n")
    rng = random.Random(a.seed)
    files = make_tree(root, rng)
    pad = os.path.join(work, "pad")
    make_script(pad, rng, a.refreshes)
    trace = os.path.join(work, "trace")

    env = dict(os.environ, ZENTORA_ROOT=root, ZENTORA_PAD=pad, ZENTORA_TRACE=trace,
               SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
    t0 = time.time()
    p = subprocess.run([os.path.abspath(a.binary)], cwd=run, env=env, stdout=subprocess.PIPE,
                       stderr=subprocess.PIPE)
    took = time.time() - t0
    faults, counts, seen, execs = check(root, run, trace, files, p.returncode,
                                        p.stderr.decode("utf-8", "replace"))
    print("soak seed %d: %d refreshes in %.1f s over %d files; at the end %d files; %s" % (
        a.seed, a.refreshes, took, len(files), seen,
        ", ".join("%s %d" % kv for kv in counts.items())))
    if faults:
        print("soak FAILED (tree kept in %s):" % work)
        for f in faults[:40]:
            print("  " + f)
        return 1
    if not a.keep:
        shutil.rmtree(work, ignore_errors=True)
    print("soak passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
