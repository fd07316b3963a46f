#!/usr/bin/python3
"""What ZENTORA costs the machine it runs on: idle CPU of the desktop window,
start-up time to the first presented frame, and peak resident memory.

Uses the Release build in $ZENTORA_BENCH_BUILD (bench/run_all.sh makes it).
"""
import os
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

BUILD = os.environ.get("ZENTORA_BENCH_BUILD", os.path.join(os.path.dirname(__file__), "..", "build-bench"))
BIN = os.path.abspath(os.path.join(BUILD, "zentora"))
RUN = os.path.abspath(os.path.join(BUILD, "run"))


def workdir():
    t = tempfile.mkdtemp(prefix="zentora-bench-")
    os.makedirs(os.path.join(t, "root", "mnt", "sd"))
    shutil.copytree(RUN, os.path.join(t, "run"))
    for i in range(40):
        open(os.path.join(t, "root", "mnt", "sd", f"file{i:02d}.txt"), "w").write("x" * i)
    return t


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def idle_cpu(t):
    """Idle CPU of the desktop program over 5 s, under Xvfb: (share of one
    core, None) or (None, why it could not be measured)."""
    if not shutil.which("xvfb-run"):
        return None, "xvfb-run is not installed (Debian package xvfb)"
    err = os.path.join(t, "idle.err")
    script = f"""
      ok=
      for i in $(seq 100); do xdotool getmouselocation > /dev/null 2>&1 && {{ ok=1; break; }}; sleep 0.1; done
      [ -n "$ok" ] || {{ echo "the X server did not answer within 10 s" >&2; exit 3; }}
      cd {t}/run
      {BIN} --root {t}/root --scale 2 2>{err} &
      pid=$!
      sleep 2
      if ! kill -0 $pid 2>/dev/null; then
        wait $pid; s=$?
        echo "zentora ended at once (status $s): $(head -c 300 {err})" >&2
        exit 3
      fi
      /usr/bin/python3 - $pid <<'PY'
import os, sys, time
pid = int(sys.argv[1])
def cpu():
    f = open(f"/proc/{{pid}}/stat").read().rsplit(")", 1)[1].split()
    return (int(f[11]) + int(f[12])) / os.sysconf("SC_CLK_TCK")
a, t0 = cpu(), time.time()
time.sleep(5)
print((cpu() - a) / (time.time() - t0))
PY
      kill $pid
    """
    env = dict(os.environ)
    env.pop("SDL_VIDEODRIVER", None)
    # xvfb-run -e: Xvfb's own messages, which say why it did not start.
    xerr = os.path.join(t, "xvfb.err")
    try:
        out = subprocess.run(["xvfb-run", "-a", "-n", str(300 + os.getpid() % 600), "-e", xerr,
                              "-s", "-screen 0 1024x768x24", "bash", "-c", script],
                             capture_output=True, text=True, env=env, timeout=120)
    except subprocess.TimeoutExpired:
        return None, "xvfb-run did not end within 120 s"
    try:
        return float(out.stdout.strip().splitlines()[-1]), None
    except (ValueError, IndexError):
        pass
    why = " ".join(out.stderr.split())
    xvfb = []
    try:
        with open(xerr) as f:
            for line in f:
                line = " ".join(line.split())
                if line and line not in xvfb:
                    xvfb.append(line)
    except OSError:
        pass
    if xvfb:
        said = "; ".join(xvfb[:3])
        why = f"{why} (Xvfb said: {said})" if why else f"Xvfb said: {said}"
    return None, f"xvfb-run exited with status {out.returncode}: {why or 'no message'}"


def busy_loop_cpu():
    """The peer: a loop that polls without waiting, as the console build does."""
    p = subprocess.Popen(["bash", "-c", "while :; do :; done"])
    time.sleep(0.2)
    a, t0 = cpu_seconds(p.pid), time.time()
    time.sleep(2)
    r = (cpu_seconds(p.pid) - a) / (time.time() - t0)
    p.kill()
    p.wait()
    return r


def start_to_first_frame(t):
    """Wall time of a run that starts, presents its first frame and ends."""
    pad = os.path.join(t, "pad")
    open(pad, "w").write("-\n")
    env = dict(os.environ, SDL_VIDEODRIVER="dummy", ZENTORA_PAD=pad, ZENTORA_ROOT=os.path.join(t, "root"))
    times = []
    for _ in range(15):
        t0 = time.perf_counter()
        subprocess.run([BIN], cwd=os.path.join(t, "run"), env=env, check=True)
        times.append(time.perf_counter() - t0)
    true_times = []
    for _ in range(15):
        t0 = time.perf_counter()
        subprocess.run(["/bin/true"], check=True)
        true_times.append(time.perf_counter() - t0)
    return statistics.median(times), statistics.median(true_times)


def peak_rss(t):
    pad = os.path.join(t, "pad")
    # Browse a little: pages, the help box, a skin change.
    open(pad, "w").write("- 5\nRight\n- 3\nHelp\n- 3\nVolUp\n- 3\nDown\n- 3\n")
    env = dict(os.environ, SDL_VIDEODRIVER="dummy", ZENTORA_PAD=pad, ZENTORA_ROOT=os.path.join(t, "root"))
    before = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
    subprocess.run([BIN], cwd=os.path.join(t, "run"), env=env, check=True)
    return resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss, before


def missed(met):
    """The mark bench/run_all.sh gathers: a figure not measured or over its
    goal."""
    return "" if met else "  MISSES ITS GOAL"


def main():
    if not os.path.exists(BIN):
        sys.exit(f"no zentora at {BIN}: run bench/run_all.sh")
    t = workdir()
    try:
        first, true_time = start_to_first_frame(t)
        print(f"start-up to first frame: {first * 1000:.1f} ms (goal < 50 ms; /bin/true takes {true_time * 1000:.1f} ms, "
              f"ratio {first / true_time:.1f}){missed(first < 0.050)}")
        rss, _ = peak_rss(t)
        print(f"peak resident memory (dummy driver): {rss / 1024:.1f} MiB (goal < 16 MiB){missed(rss / 1024 < 16)}")
        busy = busy_loop_cpu()
        idle, why = idle_cpu(t)
        if idle is None:
            print(f"idle CPU: not measured: {why}{missed(False)}")
        else:
            print(f"idle CPU of the desktop window over 5 s: {idle * 100:.2f} % of one core "
                  f"(goal <= 2 %; a polling busy loop takes {busy * 100:.0f} %, ratio {idle / busy:.4f})"
                  f"{missed(idle <= 0.02)}")
    finally:
        shutil.rmtree(t, ignore_errors=True)


if __name__ == "__main__":
    main()
