#!/bin/bash
# Every frame and every text of the benchmark pages (bench/lib_pages.sh:
# short ASCII, mixed, 36-kanji and 119-byte names, the launcher) stay what
# they were when tests/data/page_frames.ref was written: page turns over all
# three pages and back, cursor moves with the wrap, on a fixed glyph atlas
# (tests/data/reference-font.dat) and a skin made here, so neither depends on
# what data/ ships.
#
# A directory lists in the file system's own order, which differs between
# machines, so a frame is compared band by band: the top 36 lines (title,
# icon, path) keyed by the path and the selected name, each list row's 12
# lines (the launcher's: 11, below the top line) keyed by the name drawn on
# it and whether the cursor is there, and
# the status row keyed by its text. The skin repeats every 12 lines over the
# list, so a row's band looks the same on every row. The trace is compared
# as its sorted lines.
#
# usage: page_frames_test.sh ZENTORA_BINARY RUN_DIR SOURCE_DIR [--write]
set -euo pipefail
BIN=$1 RUN=$2 SRC=$3 MODE=${4:-check}
REF=$SRC/tests/data/page_frames.ref
T=$(mktemp -d "${TMPDIR:-/tmp}/zentora-frames-XXXXXX")
[ -n "${KEEP:-}" ] || trap 'rm -rf "$T"' EXIT
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
unset DISPLAY
. "$SRC/bench/lib_pages.sh"

repeat() { local s='' i; for i in $(seq 1 "$2"); do s="$s$1"; done; printf '%s' "$s"; }

mkdir -p "$T/run/skin"
cp "$SRC/tests/data/reference-font.dat" "$T/run/font.dat"
cp "$RUN/extdata.dat" "$T/run/"
python3 - "$T/run/skin/frames.png" <<'PY'
import struct, sys, zlib
def px(x, y):
    if 36 <= y < 228:
        y = 36 + (y - 36) % 12
        return ((x * 5 + y * 17) & 255, (x * 3) & 255, (y * 20) & 255)
    return ((x * 7) & 255, (y * 9 + x) & 255, 200 if y < 36 else 90)
rows = b"".join(b"\0" + b"".join(bytes(px(x, y)) for x in range(320)) for y in range(240))
def chunk(t, d):
    return struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d) & 0xFFFFFFFF)
open(sys.argv[1], "wb").write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 320, 240, 8, 2, 0, 0, 0))
                              + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))
PY

out=$T/frames
: > "$out"
for kind in $PAGE_KINDS launch; do
  make_pages "$kind" "$T/$kind"
  # Every page, the cursor on every row of it, then back one page. The
  # launcher's redraw leaves the path's lowest pixel line on the first row,
  # which a cursor leaving that row takes away: there the cursor goes round
  # upwards and does not come back to the first row, so each picture of a row
  # has one key; in the filer it goes round downwards, back to the first row.
  if [ "$kind" = launch ]; then
    enter='-\nSelect\n-\n-\n'
    rows=$(repeat 'Up ' 15)
  else
    enter='-\nStart\n-\n-\n'
    rows=$(repeat 'Down ' 16)
  fi
  # English for one kind, so both languages' status lines are covered.
  if [ "$kind" = mixed ]; then enter="${enter}R\n-\n"; fi
  s="$enter"'shot '"$T/$kind-0.bmp"'\n'
  n=1
  for press in $rows Right $rows Right $rows Right Left; do
    s="$s$press"'\n-\nshot '"$T/$kind-$n.bmp"'\n'
    n=$((n + 1))
  done
  printf '%b' "$s" > "$T/pad"
  rm -f "$T/run/zentora.sav"
  (cd "$T/run" && ZENTORA_ROOT=$T/$kind ZENTORA_PAD=$T/pad ZENTORA_TRACE=$T/$kind.trace "$BIN" > /dev/null 2> "$T/err") ||
    { echo "FAIL: $kind: exit status $?"; cat "$T/err"; exit 1; }
  python3 - "$kind" "$T" "$T/$kind.trace" >> "$out" <<'PY'
import hashlib, re, struct, sys
kind, tmp, trace = sys.argv[1], sys.argv[2], sys.argv[3]

def pixels(path):
    b = open(path, "rb").read()
    off, = struct.unpack_from("<I", b, 10)
    w, h = struct.unpack_from("<ii", b, 18)
    bpp, = struct.unpack_from("<H", b, 28)
    stride = (w * bpp // 8 + 3) & ~3
    rows = [b[off + stride * y: off + stride * y + w * bpp // 8] for y in range(abs(h))]
    return rows if h < 0 else rows[::-1]

def band(rows, y0, y1):
    return hashlib.md5(b"".join(rows[y0:y1])).hexdigest()[:16]

lines = [l.rstrip("\n") for l in open(trace, encoding="utf-8", errors="surrogateescape")]
name_x = 12 if kind == "launch" else 30
rows_now, cursor, header, status = {}, None, "", ""
out = set()
# From the first flip on: the listing of "/" before it shows a folder, whose
# size is the file system's.
lines = lines[lines.index("flip") + 1:]
for l in lines:
    f = l.split("\t")
    if f[0] == "text" and len(f) >= 4:
        x, y, t = int(f[1]), int(f[2]), f[3]
        if x == 10 and y == 24:
            header = t
            if kind != "launch":
                rows_now = {}
        elif x == name_x and 36 <= y < 228:
            rows_now[y] = t
        elif x == 0 and t == ">":
            cursor = y
        elif x == 10 and y == 228:
            status = t
    elif f[0] == "shot":
        px = pixels(f[1])
        sel = rows_now.get(cursor, "")
        out.add(f"{kind}\ttop\t{header}\t{sel}\t{band(px, 0, 36)}")
        for r in range(16):
            y = 36 + 12 * r
            # The launcher draws its path after the rows: the path's lowest
            # pixel line lies on the first row's top line, so there a row's
            # top line is not its own.
            top = y + 1 if kind == "launch" else y
            out.add(f"{kind}\trow\t{rows_now.get(y, '')}\t{int(cursor == y)}\t{band(px, top, y + 12)}")
        out.add(f"{kind}\tstatus\t{status}\t{band(px, 228, 240)}")
# The texts drawn, whatever the listing order; shot lines name temporary files.
# The rows' y depend on the listing order: dropped.
for l in lines:
    f = l.split("\t")
    if f[0] == "text" and len(f) >= 4 and 36 <= int(f[2]) < 228:
        f[2] = "row"
    if f[0] != "shot":
        out.add(f"{kind}\ttrace\t" + "\t".join(f))
sys.stdout.write("".join(sorted(s + "\n" for s in out)))
PY
  rm -f "$T/$kind"-*.bmp
done
LC_ALL=C sort -u "$out" -o "$out"

if [ "$MODE" = --write ]; then
  cp "$out" "$REF"
  echo "wrote $REF ($(wc -l < "$REF") lines)"
  exit 0
fi
# A band key seen twice with different pictures is a fault by itself.
dups=$(cut -f1-4 "$out" | grep -v $'\ttrace\t' | LC_ALL=C sort | uniq -d | head -5)
[ -z "$dups" ] || { echo "FAIL: one key, two pictures: $dups"; exit 1; }
if ! diff <(LC_ALL=C sort "$REF") "$out" > "$T/diff"; then
  echo "FAIL: frames or texts differ from $REF (< reference, > now):"
  head -40 "$T/diff"
  exit 1
fi
echo "page frames: $(awk -F'\t' '$2 != "trace"' "$out" | wc -l) band pictures and $(awk -F'\t' '$2 == "trace"' "$out" | wc -l) trace lines as the reference"
