#!/bin/bash
# Copies a file and pastes it twice through a ZENTORA binary on the dummy
# video driver, and checks the copies byte for byte; given a second (host)
# binary, replays it there too and compares the traces. Meant for programs
# under the console's storage (tests/console_personality.c): a seek it
# answers wrongly makes the paste say CAN'T COPY.
#   paste_compare.sh BINARY RUN_DIR WORKDIR [HOST_BINARY]
set -u
BIN="$1"; RUN="$2"; WORK="$3"; HOST="${4:-}"
rm -rf "$WORK"
mkdir -p "$WORK"
# The root lists the parent (row 0), /dir (row 1) and a.txt (row 2): COPY is
# the menu's first item, PASTE (on a later opening) too.
cat > "$WORK/pad" <<'PAD'
-
Down
-
Down
-
A
-
B
- 2
A
-
B
- 2
A
-
B
- 2
PAD

run_one() {  # binary name
  local dir="$WORK/$2"
  mkdir -p "$dir/root/dir"
  head -c 300000 /dev/urandom > "$dir/root/a.txt"
  cp -r "$RUN/." "$dir/run/"
  printf '\001\000\000' > "$dir/run/zentora.sav"   # English
  ( cd "$dir/run" && ZENTORA_ROOT="$dir/root" ZENTORA_PAD="$WORK/pad" ZENTORA_TRACE="$dir/trace" \
      SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 300 "$1" ) > "$dir/out" 2>&1
  local rc=$?
  [ $rc = 0 ] || { echo "$2: exit status $rc"; cat "$dir/out"; return 1; }
  grep -q $'^exit\t0' "$dir/trace" || { echo "$2: the trace does not end the script"; return 1; }
  if grep -q "CAN'T" "$dir/trace"; then
    echo "$2: a paste failed: $(grep "CAN'T" "$dir/trace" | head -2)"; return 1
  fi
  for copy in 'a[0].txt' 'a[1].txt'; do
    cmp -s "$dir/root/a.txt" "$dir/root/$copy" || { echo "$2: $copy is not a copy of a.txt"; return 1; }
  done
  return 0
}

run_one "$BIN" target || exit 1
echo "pastes: a.txt copied to a[0].txt and a[1].txt"
if [ -n "$HOST" ]; then
  run_one "$HOST" host || exit 1
  # The random bytes differ between the two trees; the sizes and names do
  # not. A temporary copy is named after the process: its number is not
  # compared.
  for side in host target; do
    sed -E 's/\.zentora-paste-[0-9]+-/.zentora-paste-PID-/g' "$WORK/$side/trace" > "$WORK/$side/trace.cmp"
  done
  if ! cmp -s "$WORK/host/trace.cmp" "$WORK/target/trace.cmp"; then
    echo "pastes: the traces differ (host < > target):"
    diff "$WORK/host/trace.cmp" "$WORK/target/trace.cmp" | head -40
    exit 1
  fi
  echo "pastes: the trace is the same as the host's"
fi
exit 0
