#!/bin/bash
# A held key is one press, as a held button on the console: ZENTORA in a real
# X window (Xvfb) with the server's key repeat on and fast, Down held for
# four seconds by xdotool (twice), moves the cursor one row a hold, whatever
# the repeat sends meanwhile. Then "r" (a traced save) marks the end of
# what was pressed.
#
# SDL is held to its X driver: it cannot fall back to another display. An X
# server that does not come up, or an X session that breaks off, is said as
# such and the run is tried once more on a fresh server; anything else that
# goes wrong is ZENTORA's and fails at once.
# usage: desktop_key_hold_test.sh ZENTORA_BINARY RUN_DIR SOURCE_DIR
set -uo pipefail
[ $# -ge 2 ] || { echo "usage: $0 ZENTORA_BINARY RUN_DIR SOURCE_DIR"; exit 2; }
# Absolute: the runs change folder.
case $1 in /*) BIN=$1 ;; *) BIN=$PWD/$1 ;; esac
case $2 in /*) RUN=$2 ;; *) RUN=$PWD/$2 ;; esac
[ -f "$BIN" ] && [ -x "$BIN" ] || { echo "FAIL: no program at $BIN"; exit 1; }
[ -f "$RUN/font.dat" ] || { echo "FAIL: no run folder at $RUN (no font.dat)"; exit 1; }
for tool in xvfb-run xdotool xset; do
  command -v $tool > /dev/null || { echo "SKIP: $tool missing"; exit 77; }
done
T=$(mktemp -d /tmp/zentora-hold-XXXXXX)
trap 'rm -rf "$T"' EXIT
# Ten folders: a row per move, none wraps.
for i in 0 1 2 3 4 5 6 7 8 9; do mkdir -p "$T/root/d$i"; done
export T BIN
export SDL_VIDEODRIVER=x11

# One run on a fresh X server. It leaves x-up once the server answers, done
# at its end, gave-up with the reason when ZENTORA did not do its part.
attempt() {
  rm -rf "$T/run" "$T/trace" "$T/stderr" "$T/x-up" "$T/done" "$T/gave-up"
  mkdir -p "$T/run"
  cp -r "$RUN/." "$T/run/"
  printf '\001\000\000' > "$T/run/zentora.sav"   # English, filer
  # -noreset: a server that starts afresh whenever its last client leaves
  # (xdotool, xset) refuses whoever connects meanwhile, SDL among them, and
  # forgets the key repeat set.
  xvfb-run -a -n $((200 + RANDOM % 600)) -s "-screen 0 1024x768x24 -noreset" bash -c '
    set -euo pipefail
    pid=
    # A wait that runs out (minutes: a hang, not a slow machine) fails the
    # test; so does ZENTORA ending while it is waited for.
    until_true() {
      local what=$1; shift
      for i in $(seq 3000); do
        "$@" > /dev/null 2>&1 && return 0
        if [ -n "$pid" ] && ! kill -0 "$pid" 2> /dev/null; then
          # SDL refused by the X server: the server'"'"'s failure, not ZENTORA'"'"'s.
          if grep -q "Couldn.t open X11 display\|No available video device" "$T/stderr"; then
            echo "SDL could not open the X display: $(tail -1 "$T/stderr")" >&2; exit 1
          fi
          echo "ZENTORA ended while waiting for $what: $(tail -3 "$T/stderr")" > "$T/gave-up"; exit 1
        fi
        sleep 0.1
      done
      echo "gave up waiting for $what" > "$T/gave-up"; exit 1
    }
    saves() { [ "$(grep -c "^save" "$T/trace" 2>/dev/null)" -ge "$1" ]; }
    window() { xdotool search --name "^ZENTORA$" | head -1 | grep -q .; }
    for i in $(seq 300); do xdotool getmouselocation > /dev/null 2>&1 && break; sleep 0.1; done
    xdotool getmouselocation > /dev/null 2>&1 || { echo "the X server does not answer" >&2; exit 1; }
    touch "$T/x-up"
    # Repeat after 30 ms, 100 a second: hundreds of repeats in the hold, each a
    # chance for a release and press pair to arrive split.
    xset r on
    xset r rate 30 100
    settings=$(xset q)
    case "$settings" in *"auto repeat:  on"*) ;; *) echo "the X server does not repeat keys" >&2; exit 1 ;; esac
    cd "$T/run"
    ZENTORA_TRACE="$T/trace" "$BIN" --root "$T/root" 2> "$T/stderr" &
    pid=$!
    until_true "the window" window
    win=$(xdotool search --name "^ZENTORA$" | head -1)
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
    kill $pid 2> /dev/null || true; wait $pid || true
    touch "$T/done"
  ' > "$T/x.out" 2>&1
}

fail() { echo "FAIL: $*"; echo "--- trace"; head -60 "$T/trace" 2>/dev/null; echo "--- stderr"; cat "$T/stderr" 2>/dev/null; exit 1; }
for try in 1 2; do
  attempt
  [ ! -e "$T/gave-up" ] || fail "$(cat "$T/gave-up")"
  [ -e "$T/done" ] && break
  if [ -e "$T/x-up" ]; then
    what="the X session broke off"
  else
    what="the X server did not come up"
  fi
  echo "X failure (run $try): $what: $(tail -3 "$T/x.out" | tr '\n' ' ')"
  [ "$try" = 1 ] || fail "X failed twice; no verdict on ZENTORA"
done
[ -s "$T/trace" ] || fail "no trace"
# Moves before the language changed: the cursor drawn on another row than
# before (it is drawn again on its own row too, as the atlas fills in).
moves=$(awk -F'\t' '/^save/ { saves++ }
  saves == 1 && $1 == "text" && $2 == 0 && $4 == ">" { if (y != "" && $3 != y) n++; y = $3 }
  END { print n + 0 }' "$T/trace")
[ "$moves" = 2 ] || fail "Down held twice for 4 s with key repeat on moved the cursor $moves times, not twice"
echo "PASS: Down held twice for 4 s with key repeat on moved the cursor twice"
