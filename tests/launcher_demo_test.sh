#!/bin/bash
# The demo console: a program started from the launcher returns through the
# console's system menu (gp2xmenu) to ZENTORA, a .txt opens in ZENTORA's
# viewer, and a ZENTORA that cannot start does not make the menu go round.
# usage: launcher_demo_test.sh ZENTORA_BINARY RUN_DIR SOURCE_DIR
set -euo pipefail
BIN=$1 RUN=$2 SRC=$3
T=$(mktemp -d /tmp/zentora-demo-XXXXXX)
trap 'rm -rf "$T"' EXIT
cp -r "$RUN/." "$T/run/" 2>/dev/null || { mkdir -p "$T/run"; cp -r "$RUN/." "$T/run/"; }
rm -f "$T/run/zentora.sav"
"$SRC/tools/make_demo_console.sh" "$T/demo" "$BIN" "$T/run" > /dev/null
export SDL_VIDEODRIVER=dummy
unset DISPLAY
fail() { echo "FAIL: $*"; for f in "$T"/trace*; do echo "--- $f"; grep -v '^text' "$f" | head -30; done; exit 1; }

# Launcher: Select, then B on the first program; the program returns to the
# menu, which starts ZENTORA again on the second script: launcher mode first.
printf -- '-\nSelect\n-\n-\nB\n-\n' > "$T/pad1"
printf -- '-\nA\n-\n-\n' > "$T/pad2"
cd "$T/run"
ZENTORA_PAD=$T/pad1 ZENTORA_PAD_NEXT=$T/pad2 ZENTORA_TRACE=$T/trace "$BIN" --root "$T/demo/root" > "$T/out" 2>&1 \
  || fail "exit status $?"
grep -q '^== .* is running' "$T/out" || fail "the demo program did not run: $(cat "$T/out")"
# The trace of the second ZENTORA: it came back, in the launcher, then the filer.
grep -q "^text	10	24	RUN:/mnt/sd/" "$T/trace" || grep -q "^text	10	24	起動：/mnt/sd/" "$T/trace" \
  || fail "ZENTORA did not come back in launcher mode"
[ "$(tail -1 "$T/trace")" = "exit	0" ] || fail "the second run did not end with its script"

# Filer: Start to /mnt/sd, down to documents, into it, down to readme.txt and
# B: the viewer that extdata.dat names shows it. Rows follow directory order,
# folders before files, after the parent entry.
rm -f "$T/run/zentora.sav"
row=0
i=0
for d in $(ls -f "$T/demo/root/mnt/sd" | grep -v '^\.\{1,2\}$'); do
  i=$((i + 1)); [ "$d" = documents ] && row=$i
done
[ "$row" -gt 0 ] || fail "no documents folder"
file=0; i=0
for d in $(ls -f "$T/demo/root/mnt/sd/documents" | grep -v '^\.\{1,2\}$'); do
  [ -d "$T/demo/root/mnt/sd/documents/$d" ] && i=$((i + 1))
done
for d in $(ls -f "$T/demo/root/mnt/sd/documents" | grep -v '^\.\{1,2\}$'); do
  [ -f "$T/demo/root/mnt/sd/documents/$d" ] && { i=$((i + 1)); [ "$d" = readme.txt ] && file=$i; }
done
{
  echo "-"; echo "Start"; echo "-"
  for _ in $(seq "$row"); do echo "Down"; echo "-"; done
  echo "B"; echo "-"
  for _ in $(seq "$file"); do echo "Down"; echo "-"; done
  echo "B"; echo "-"
} > "$T/pad3"
# The viewer goes on with the next script and trace: A ends it, and with no
# script left for ZENTORA the replay is over there.
printf -- '-\nA\n-\n' > "$T/padv"
ZENTORA_PAD=$T/pad3 ZENTORA_TRACE=$T/trace3 ZENTORA_PAD_NEXT=$T/padv ZENTORA_TRACE_NEXT=$T/tracev \
  "$BIN" --root "$T/demo/root" > "$T/out3" 2>&1 || fail "viewer run: status $?"
viewer=${ZENTORA_VIEWER_FILE:-view.elf}
grep -q "^exec	$T/run	$viewer	$viewer	$T/demo/root/mnt/sd/documents/readme.txt\$" "$T/trace3" \
  || fail "B on readme.txt did not start $viewer in ZENTORA's folder with its host path"
grep -q "^text	0	14	Welcome to the ZENTORA demo cons" "$T/tracev" || fail "the viewer did not show the file"
grep -q "^exec	$T/run	/.*	/" "$T/tracev" || fail "A in the viewer did not start ZENTORA again"

# Pages to turn: a folder of three filer pages (Japanese and English names)
# and two launcher pages. R for English, Start to /mnt/sd, down to music and
# into it, Right twice (page 3 of 3), Right (back to 1), Left (3 again); then
# Select for the launcher, Right (page 2 of 2), Left (page 1), Left (page 2).
# An idle line between presses: each press waits for its release.
rm -f "$T/run/zentora.sav"
music=0; i=0
for d in $(ls -f "$T/demo/root/mnt/sd" | grep -v '^\.\{1,2\}$'); do
  [ -d "$T/demo/root/mnt/sd/$d" ] || continue
  i=$((i + 1)); [ "$d" = music ] && music=$i
done
[ "$music" -gt 0 ] || fail "no music folder"
tracks=$(ls -A "$T/demo/root/mnt/sd/music" | wc -l)
programs=$(find "$T/demo/root/mnt/sd" -name '*.gp[eu]' | wc -l)
[ "$tracks" -ge 33 ] && [ "$tracks" -le 47 ] || fail "the music folder holds $tracks entries, not three pages' worth"
[ "$programs" -ge 17 ] && [ "$programs" -le 32 ] || fail "the SD card holds $programs programs, not two launcher pages' worth"
{
  echo "-"; echo "R"; echo "-"; echo "Start"; echo "-"
  for _ in $(seq "$music"); do echo "Down"; echo "-"; done
  echo "B"; echo "- 2"; echo "Right"; echo "-"; echo "Right"; echo "-"; echo "shot $T/filer-page3.bmp"
  echo "Right"; echo "-"; echo "Left"; echo "-"
  echo "Select"; echo "-"; echo "-"; echo "Right"; echo "-"; echo "shot $T/launcher-page2.bmp"
  echo "Left"; echo "-"; echo "Left"; echo "-"
} > "$T/pad5"
ZENTORA_PAD=$T/pad5 ZENTORA_TRACE=$T/trace5 "$BIN" --root "$T/demo/root" > "$T/out5" 2>&1 || fail "pages run: status $?"
pages=$(sed -n 's/^text\t10\t228\tPAGE:\([0-9]*\/[0-9]*\) .*MODE:\([A-Z]*\)$/\1 \2/p' "$T/trace5" | uniq | tr '\n' ',')
case "$pages" in
  *"1/3 FILE,2/3 FILE,3/3 FILE,1/3 FILE,3/3 FILE,"*"1/2 RUN,2/2 RUN,1/2 RUN,2/2 RUN,") ;;
  *) fail "the pages shown were: $pages" ;;
esac
grep -q $'^text\t30\t36\t40 Goodnight.mp3$' "$T/trace5" || grep -q $'^text\t30\t.*\t40 Goodnight.mp3$' "$T/trace5" \
  || fail "the last track was never listed"
[ -s "$T/filer-page3.bmp" ] && [ -s "$T/launcher-page2.bmp" ] || fail "no screenshots of the last pages"
[ -n "${ZENTORA_DEMO_SHOTS:-}" ] && cp "$T/filer-page3.bmp" "$T/launcher-page2.bmp" "$ZENTORA_DEMO_SHOTS/"

# A ZENTORA without its glyph atlas goes to the menu, which stops at once.
rm "$T/run/font.dat"
rm -f "$T/demo/menu-starts"
status=0
timeout 20 "$BIN" --root "$T/demo/root" > "$T/out4" 2>&1 || status=$?
[ "$status" -ne 124 ] || fail "ZENTORA and gp2xmenu went round"
grep -q "gp2xmenu: cannot start ZENTORA" "$T/out4" || fail "the menu did not refuse: $(cat "$T/out4")"
echo "PASS: a program returned through gp2xmenu, readme.txt opened in the viewer and came back, no loop without font.dat"
