#!/usr/bin/python3
"""A trace FIFO whose reader goes away never ends the program: the trace
stops with one line on stderr and the replay goes on to its end (status 0),
in ZENTORA and in the viewer. The programs they start get SIGPIPE as the
caller gave it, not ignored.

usage: trace_pipe_test.py ZENTORA_BINARY RUN_DIR
"""
import os
import shutil
import subprocess
import sys
import tempfile
import threading

from replay_support import VIEWER, check, finish

ZENTORA, RUN = os.path.realpath(sys.argv[1]), sys.argv[2]
d = tempfile.mkdtemp(prefix="zentora-trace-pipe-")
run = os.path.join(d, "run")
shutil.copytree(RUN, run)
root = os.path.join(d, "root")
sd = os.path.join(root, "mnt/sd")
os.makedirs(sd)
for i in range(40):
    open(os.path.join(sd, "f%02d.txt" % i), "w").write("file %d\n" % i)
text = os.path.join(sd, "long.txt")
open(text, "w").write("".join("line %d of a text long enough to page through\n" % i for i in range(4000)))


def env_for(pad, extra, under=root):
    e = {k: v for k, v in os.environ.items() if not k.startswith("ZENTORA_") and k != "DISPLAY"}
    e.update(SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy", ZENTORA_ROOT=under, ZENTORA_PAD=pad)
    e.update(extra)
    return e


def write(name, body):
    path = os.path.join(d, name)
    open(path, "w").write(body)
    return path


def run_with_short_reader(prog, args, script):
    """Runs prog with its trace a FIFO that a reader closes after 100 bytes.
    The script writes far more than a pipe holds, so the program is still
    writing when the reader goes away. (status, stderr, shot written)."""
    fifo = os.path.join(d, "trace.fifo")
    if os.path.exists(fifo):
        os.remove(fifo)
    os.mkfifo(fifo)
    shot = os.path.join(d, "end.bmp")
    if os.path.exists(shot):
        os.remove(shot)
    pad = write("pad", script + "shot %s\n-\n" % shot)
    fd = os.open(fifo, os.O_RDONLY | os.O_NONBLOCK)
    got = bytearray()

    def drain():
        import select
        while len(got) < 100:
            select.select([fd], [], [], 60)
            try:
                chunk = os.read(fd, 100 - len(got))
            except BlockingIOError:
                continue
            if not chunk:
                break
            got.extend(chunk)
        os.close(fd)

    reader = threading.Thread(target=drain)
    reader.start()
    p = subprocess.run([prog] + args, cwd=run, env=env_for(pad, {"ZENTORA_TRACE": fifo}),
                       capture_output=True, timeout=300)
    reader.join()
    return p.returncode, p.stderr.decode("utf-8", "replace"), len(got), os.path.exists(shot)


CASES = [
    # name, program, arguments, a script that traces well over 64 KiB
    ("ZENTORA", ZENTORA, [], "-\nStart\n-\n" + "R\n-\n" * 150),
    ("the viewer", os.path.join(run, VIEWER), [text], "-\n" + "Right\n-\n" * 150),
]
for name, prog, args, script in CASES:
    status, err, read, shot = run_with_short_reader(prog, args, script)
    lines = [l for l in err.splitlines() if l.strip()]
    check(read == 100, "%s: the reader got %d bytes, not 100" % (name, read))
    check(status == 0, "%s: status %d after the trace's reader went away (%s)" % (name, status, err.strip()))
    check(shot, "%s: the replay did not reach its end (no shot)" % name)
    check(len(lines) == 1 and "trace" in lines[0], "%s: not one line about the trace: %r" % (name, lines))

# The signals the programs started find ignored: the same as when started
# directly, with the trace on (ZENTORA's own SIGPIPE is then ignored, and
# SDL ignores SIGALRM).
sigout = os.path.join(d, "sigign")
stub = write("stub.gpe", '#!/bin/sh\ngrep "^SigIgn" /proc/$$/status > "%s"\n' % sigout)
os.chmod(stub, 0o755)
# A root holding only the program: Start, then Down onto it, then B.
alone = os.path.join(d, "alone")
os.makedirs(os.path.join(alone, "mnt/sd"))
shutil.copy(stub, os.path.join(alone, "mnt/sd/prog.gpe"))
subprocess.run([stub], env=env_for("", {}), check=True)
direct = open(sigout).read()
os.remove(sigout)
trace = os.path.join(d, "trace")
for name, prog, args, env, under in [
    ("a program ZENTORA runs", ZENTORA, [], {"ZENTORA_PAD": write("pz", "-\nStart\n-\nDown\n-\nB\n-\n")}, alone),
    ("ZENTORA as the viewer starts it", os.path.join(run, VIEWER), [text],
     {"ZENTORA_PROGRAM": stub, "ZENTORA_PAD_NEXT": write("pv", "-\nA\n-\n") + ":" + write("pn", "-\n")}, root),
]:
    e = env_for(env.get("ZENTORA_PAD", "x"), dict(env, ZENTORA_TRACE=trace), under)
    p = subprocess.run([prog] + args, cwd=run, env=e, capture_output=True, timeout=300)
    seen = open(sigout).read() if os.path.exists(sigout) else None
    check(seen == direct, "%s: signals ignored %r, not %r as started directly (status %d, %s)"
          % (name, seen, direct, p.returncode, p.stderr.decode("utf-8", "replace").strip()[-300:]))
    if os.path.exists(sigout):
        os.remove(sigout)

shutil.rmtree(d, ignore_errors=True)
finish("trace pipe")
