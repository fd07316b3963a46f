#!/bin/bash
# Replays one pad script through a ZENTORA binary on the dummy video driver
# over a small tree with Japanese, accented and odd-byte names, and, when a
# second (host) binary is given, replays it there too and compares the traces.
#   replay_compare.sh BINARY RUN_DIR WORKDIR [HOST_BINARY [HOST_RUN_DIR]]
set -u
BIN="$1"; RUN="$2"; WORK="$3"; HOST="${4:-}"; HOST_RUN="${5:-$RUN}"
rm -rf "$WORK"
mkdir -p "$WORK"
ROOT="$WORK/root"
SD="$ROOT/mnt/sd"
mkdir -p "$SD/games/shooter" "$SD/日本語フォルダ" "$SD/music" "$ROOT/mnt/nand/apps" "$ROOT/usr/gp2x/imgmain"
# An F100.
: > "$ROOT/usr/gp2x/irqbattery"
: > "$ROOT/usr/gp2x/imgmain/button.png"
printf 'x%.0s' $(seq 1 3000) > "$SD/games/shooter/shoot.gpe"
printf 'data' > "$SD/games/shooter/shoot.dat"
printf 'abc' > "$SD/ファイル.txt"
printf '' > "$SD/café.txt"
printf 'z' > "$SD/$(printf 'odd\xff\xfe\x81name')"
printf 'y' > "$SD/$(printf 'tab\tname')"
head -c 2500000 /dev/zero > "$SD/music/big.ogg"
printf 'p' > "$ROOT/mnt/nand/apps/tool.gpu"
for i in $(seq 1 40); do printf '%d' "$i" > "$SD/music/track$i.mp3"; done
# Browse the storage, switch language and skin, see help, page through a long
# folder, visit the launcher and come back. Never B on a file: that would
# replace the process.
cat > "$WORK/pad" <<'PAD'
- 2
shot s1.bmp
Start
- 
shot s2.bmp
Down
-
Down
-
B
-
Down 1
- 1
Down
-
B
- 
Up
-
B
-
R
-
shot s3.bmp
Help
- 3
VolUp
-
Right
-
shot s4.bmp
Left
-
Start
-
Start
-
Select
-
shot s5.bmp
Down
-
Down
-
R
-
Right
-
shot s6.bmp
-
Start
-
Select
- 3
PAD

run_one() {  # binary run_dir name
  local dir="$WORK/$3"
  mkdir -p "$dir"
  cp -r "$2/." "$dir/run/"
  rm -f "$dir/run/zentora.sav"
  ( cd "$dir/run" && ZENTORA_ROOT="$ROOT" ZENTORA_PAD="$WORK/pad" ZENTORA_TRACE="$dir/trace" \
      SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 300 "$1" ) > "$dir/out" 2>&1
  local rc=$?
  if [ $rc != 0 ]; then
    echo "$3: exit status $rc"; cat "$dir/out"; return 1
  fi
  grep -q $'^exit\t0' "$dir/trace" || { echo "$3: the trace does not end the script"; return 1; }
  return 0
}

run_one "$BIN" "$RUN" target || exit 1
echo "replay: $(wc -l < "$WORK/target/trace") trace lines, $(grep -c '^text' "$WORK/target/trace") texts"
if [ -n "$HOST" ]; then
  run_one "$HOST" "$HOST_RUN" host || exit 1
  if ! cmp -s "$WORK/host/trace" "$WORK/target/trace"; then
    echo "replay: the traces differ (host < > target):"
    diff "$WORK/host/trace" "$WORK/target/trace" | head -40
    exit 1
  fi
  cmp -s "$WORK/host/run/zentora.sav" "$WORK/target/run/zentora.sav" || { echo "replay: settings files differ"; exit 1; }
  # What the screen shows, not only what was drawn: a frame the target never
  # presents shows here as a stale picture.
  for shot in s1 s2 s3 s4 s5 s6; do
    cmp -s "$WORK/host/run/$shot.bmp" "$WORK/target/run/$shot.bmp" ||
      { echo "replay: screenshot $shot.bmp differs from the host's"; exit 1; }
  done
  echo "replay: the trace and 6 screenshots are the same as the host's"
fi
exit 0
