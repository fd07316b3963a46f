#!/bin/bash
# The desktop as a person uses it: ZENTORA in a real X window (Xvfb), real
# key presses from xdotool, the window closed by its close request.
# usage: desktop_window_test.sh ZENTORA_BINARY RUN_DIR SOURCE_DIR
set -euo pipefail
BIN=$1 RUN=$2 SRC=$3
if ! command -v xvfb-run > /dev/null || ! command -v xdotool > /dev/null; then
  echo "SKIP: xvfb-run or xdotool missing"; exit 77
fi
T=$(mktemp -d /tmp/zentora-x-XXXXXX)
trap 'rm -rf "$T"' EXIT
mkdir -p "$T/root/mnt/sd/games" "$T/run"
cp -r "$RUN/." "$T/run/"
rm -f "$T/run/zentora.sav"
export T BIN SRC
unset SDL_VIDEODRIVER

xvfb-run -a -n $((200 + RANDOM % 600)) -s "-screen 0 1024x768x24" bash -c '
  set -euo pipefail
  # Each wait ends when what it waits for is there; a wait that runs out
  # (a hang, not a slow machine: minutes) says so and fails the test.
  until_true() {  # WHAT COMMAND...: polls COMMAND for up to 5 minutes
    local what=$1; shift
    for i in $(seq 3000); do "$@" > /dev/null 2>&1 && return 0; sleep 0.1; done
    echo "gave up waiting for $what" > "$T/gave-up"; return 1
  }
  saves() { [ "$(grep -c "^save" "$T/trace" 2>/dev/null)" -ge "$1" ]; }
  # The server may still be coming up: wait until it answers.
  until_true "the X server" xdotool getmouselocation
  cd "$T/run"
  ZENTORA_TRACE="$T/trace" "$BIN" --root "$T/root" --scale 2 2> "$T/stderr" &
  pid=$!
  win=$(timeout 300 xdotool search --sync --name "^ZENTORA$" | head -1)
  [ -n "$win" ] || { echo "gave up waiting for the window" > "$T/gave-up"; kill $pid; exit 1; }
  xdotool windowfocus --sync "$win"
  # Wait for the first frame, then change the skin with the "+" key.
  until_true "the first frame" grep -q "^flip" "$T/trace"
  xdotool key --window "$win" plus
  until_true "the new skin to be saved" saves 2
  # The window is the 320 x 240 screen twice as large.
  xdotool getwindowgeometry "$win" > "$T/geometry"
  /usr/bin/python3 "$SRC/tests/x_close_window.py" "$win"
  status=0
  wait $pid || status=$?
  echo $status > "$T/status"
' || true
fail() { echo "FAIL: $*"; echo "--- trace"; cat "$T/trace" 2>/dev/null | head -40; echo "--- stderr"; cat "$T/stderr" 2>/dev/null; exit 1; }
[ ! -e "$T/gave-up" ] || fail "$(cat "$T/gave-up")"
[ -e "$T/status" ] || fail "the X session ended early"
[ "$(cat "$T/status")" = 0 ] || fail "exit status $(cat "$T/status"), want 0"
grep -q "Geometry: 640x480" "$T/geometry" || fail "window geometry: $(cat "$T/geometry")"
[ "$(grep -c '^skin' "$T/trace")" -eq 2 ] || fail "the + key did not change the skin"
[ "$(grep -c '^save' "$T/trace")" -eq 2 ] || fail "the new skin was not saved"
[ "$(tail -1 "$T/trace")" = "exit	0" ] || fail "closing the window did not end ZENTORA"
echo "PASS: window opened at 640x480, + changed and saved the skin, closing the window ended ZENTORA"
