#!/bin/bash
# A held key is one press, as a held button on the console: ZENTORA in a real
# X window (Xvfb) with the server's key repeat on and fast, Down held for
# four seconds by xdotool (twice), moves the cursor one row a hold, whatever
# the repeat sends meanwhile. Then "r" (a traced save) marks the end of
# what was pressed.
# usage: desktop_key_hold_test.sh ZENTORA_BINARY RUN_DIR SOURCE_DIR
set -uo pipefail
BIN=$1 RUN=$2
for tool in xvfb-run xdotool xset; do
  command -v $tool > /dev/null || { echo "SKIP: $tool missing"; exit 77; }
done
T=$(mktemp -d /tmp/zentora-hold-XXXXXX)
trap 'rm -rf "$T"' EXIT
# Ten folders: a row per move, none wraps.
for i in 0 1 2 3 4 5 6 7 8 9; do mkdir -p "$T/root/d$i"; done
mkdir -p "$T/run"
cp -r "$RUN/." "$T/run/"
printf '\001\000\000' > "$T/run/zentora.sav"   # English, filer
export T BIN
unset SDL_VIDEODRIVER

xvfb-run -a -n $((200 + RANDOM % 600)) -s "-screen 0 1024x768x24" bash -c '
  set -euo pipefail
  # A wait that runs out (minutes: a hang, not a slow machine) fails the test.
  until_true() {
    local what=$1; shift
    for i in $(seq 3000); do "$@" > /dev/null 2>&1 && return 0; sleep 0.1; done
    echo "gave up waiting for $what" > "$T/gave-up"; return 1
  }
  saves() { [ "$(grep -c "^save" "$T/trace" 2>/dev/null)" -ge "$1" ]; }
  until_true "the X server" xdotool getmouselocation
  # Repeat after 30 ms, 100 a second: hundreds of repeats in the hold, each a
  # chance for a release and press pair to arrive split.
  xset r on
  xset r rate 30 100
  settings=$(xset q)
  case "$settings" in *"auto repeat:  on"*) ;; *) echo "the X server does not repeat keys" > "$T/gave-up"; exit 1 ;; esac
  cd "$T/run"
  ZENTORA_TRACE="$T/trace" "$BIN" --root "$T/root" 2> "$T/stderr" &
  pid=$!
  win=$(timeout 300 xdotool search --sync --name "^ZENTORA$" | head -1)
  [ -n "$win" ] || { echo "gave up waiting for the window" > "$T/gave-up"; kill $pid; exit 1; }
  xdotool windowfocus --sync "$win"
  # Keys through XTEST, as a keyboard sends them: the server repeats those
  # (a key sent to a window as an event is never repeated).
  until_true "the first frame" grep -q "^flip" "$T/trace"
  starts=$(grep -c "^save" "$T/trace")
  # Two holds: two chances for a split pair.
  for hold in 1 2; do
    xdotool keydown Down
    sleep 4
    xdotool keyup Down
    sleep 0.3
  done
  xdotool key r
  until_true "the language to be saved" saves $((starts + 1))
  kill $pid; wait $pid || true
' || true
fail() { echo "FAIL: $*"; echo "--- trace"; head -60 "$T/trace" 2>/dev/null; echo "--- stderr"; cat "$T/stderr" 2>/dev/null; exit 1; }
[ ! -e "$T/gave-up" ] || fail "$(cat "$T/gave-up")"
[ -s "$T/trace" ] || fail "no trace"
# Moves before the language changed: the cursor drawn on another row than
# before (it is drawn again on its own row too, as the atlas fills in).
moves=$(awk -F'\t' '/^save/ { saves++ }
  saves == 1 && $1 == "text" && $2 == 0 && $4 == ">" { if (y != "" && $3 != y) n++; y = $3 }
  END { print n + 0 }' "$T/trace")
[ "$moves" = 2 ] || fail "Down held twice for 4 s with key repeat on moved the cursor $moves times, not twice"
echo "PASS: Down held twice for 4 s with key repeat on moved the cursor twice"
