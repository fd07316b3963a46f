#!/usr/bin/python3
"""Writes docs/performance.md from the output of bench/run_all.sh, so that the
figures the documents give are the ones the benchmarks printed.

usage: performance_doc.py write OUTPUT WHEN MACHINE COMMIT BENCH...  > performance.md
       performance_doc.py check DOC BENCH...

write: OUTPUT is what run_all.sh printed ("== NAME" before each benchmark's
lines); WHEN, MACHINE and COMMIT say where it was measured; BENCH are the
benchmarks run_all.sh knows (one not in OUTPUT is listed as not run).
check: DOC is read back into its output and written again; it must come out
byte for byte, with the digest of its figures unchanged (a figure edited by
hand changes it) and a section for every BENCH. Exit status 1 otherwise.
"""
import hashlib
import sys

MARK = "<!-- Written by bench/run_all.sh: run it to refresh; do not edit by hand. -->"
HEAD = """# Performance

{mark}

The current figures of every benchmark in `bench/`, as `bench/run_all.sh` printed them: it builds
ZENTORA for speed (Release, no sanitizers), runs each benchmark, and writes this file. Each figure
is a ratio against a peer tool measured in the same run (`cp`, `find`, `iconv`, `djpeg`), or an
instruction count (valgrind's callgrind on x86; `qemu-arm` with `bench/arm_insn_count.c` on ARM),
with its goal; a figure that misses its goal says `MISSES ITS GOAL`. Figures are not kept from
earlier runs: the history is in git.

How the presses are counted: `bench/press_cost` counts a whole page turn and cursor move, from the
frame that ends the pass before the press to the frame that ends its own pass (`plat::FramePresented`,
after the console's own check of a changed frame and, for a changed one, its copy of the area that
changed to the display, which a replay makes to a surface of its own), on four filer pages and the
launcher's (48 programs, and 256 for the launcher's first frame); the
presses made while the glyph atlas is still being decoded and the idle passes that decode it; and
start-up to the first frame beside the floor program `bench/floor_program.c` (SDL opening the same
screen and presenting one frame). A steady press is the mean of presses 4 to 9 of nine. Its ARM
figures need the armel sysroot that `tools/arm/build_and_test.sh` leaves in `build-arm/`.

Measured {when} on {machine}, commit {commit}.
Digest of the figures (sha256 of the benchmarks' output): `{digest}`

| Benchmark | Figure |
|---|---|
"""


def parse_output(text):
    """{name: [lines]} in the order met, from run_all.sh's output."""
    sections, current = {}, None
    for line in text.splitlines():
        if line.startswith("== "):
            name = line[3:].strip()
            if name.startswith("figures that miss") or name.startswith("every figure"):
                current = None
                continue
            current = sections.setdefault(name, [])
        elif current is not None and line.strip():
            current.append(line.rstrip())
    return sections


def canonical(sections):
    return "".join("== %s\n%s" % (n, "".join(l + "\n" for l in ls)) for n, ls in sections.items())


def cell(line):
    # Inline code keeps the columns' spacing readable; a '|' would end the cell.
    return "`" + line.replace("`", "'").replace("|", "\\|") + "`"


def render(sections, benches, when, machine, commit):
    digest = hashlib.sha256(canonical(sections).encode()).hexdigest()
    out = [HEAD.format(mark=MARK, when=when, machine=machine, commit=commit, digest=digest)]
    for name in benches + [n for n in sections if n not in benches]:
        lines = sections.get(name)
        if lines is None:
            out.append("| %s | not run in this refresh |\n" % name)
            continue
        for i, line in enumerate(lines or ["(printed nothing)"]):
            out.append("| %s | %s |\n" % (name if i == 0 else "", cell(line)))
    return "".join(out)


def read_back(doc):
    """(sections, when, machine, commit, digest) from a written file."""
    sections, name = {}, None
    when = machine = commit = digest = None
    for line in doc.splitlines():
        if line.startswith("Measured ") and " on " in line and ", commit " in line:
            body = line[len("Measured "):].rstrip(".")
            when, rest = body.split(" on ", 1)
            machine, commit = rest.rsplit(", commit ", 1)
        elif line.startswith("Digest of the figures"):
            digest = line.split("`")[1]
        elif line.startswith("| ") and not line.startswith("| Benchmark") and line.endswith(" |"):
            first, second = line[2:-2].split(" | ", 1)
            if first:
                name = first
            if second == "not run in this refresh":
                continue
            text = second[1:-1].replace("\\|", "|") if second.startswith("`") else None
            lines = sections.setdefault(name, [])
            if text is not None:
                lines.append(text)
    return sections, when, machine, commit, digest


def main(argv):
    if len(argv) >= 6 and argv[1] == "write":
        with open(argv[2], encoding="utf-8", errors="replace") as f:
            sections = parse_output(f.read())
        sys.stdout.write(render(sections, argv[6:], argv[3], argv[4], argv[5]))
        return 0
    if len(argv) >= 3 and argv[1] == "check":
        try:
            with open(argv[2], encoding="utf-8") as f:
                doc = f.read()
        except OSError as e:
            print("%s: cannot be read (%s): run bench/run_all.sh" % (argv[2], e.strerror))
            return 1
        benches = argv[3:]
        if MARK not in doc:
            print("%s: not written by bench/run_all.sh (its mark is missing)" % argv[2])
            return 1
        sections, when, machine, commit, digest = read_back(doc)
        if None in (when, machine, commit, digest):
            print("%s: the lines saying where it was measured are missing" % argv[2])
            return 1
        bad = 0
        if hashlib.sha256(canonical(sections).encode()).hexdigest() != digest:
            print("%s: its figures are not the ones bench/run_all.sh printed (the digest differs):"
                  " run bench/run_all.sh" % argv[2])
            bad = 1
        again = render(sections, [b for b in benches], when, machine, commit)
        if again != doc:
            print("%s: not in the form bench/run_all.sh writes: run bench/run_all.sh" % argv[2])
            bad = 1
        listed = set(l[2:].split(" | ")[0] for l in doc.splitlines() if l.startswith("| ") and not l.startswith("| Benchmark"))
        for b in benches:
            if b not in listed:
                print("%s: no line for bench/%s: run bench/run_all.sh" % (argv[2], b))
                bad = 1
        return bad
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
