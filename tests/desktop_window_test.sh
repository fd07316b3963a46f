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
  # The server may still be coming up: wait until it answers.
  for i in $(seq 100); do xdotool getmouselocation > /dev/null 2>&1 && break; sleep 0.1; done
  cd "$T/run"
  ZENTORA_TRACE="$T/trace" "$BIN" --root "$T/root" --scale 2 2> "$T/stderr" &
  pid=$!
  win=$(timeout 20 xdotool search --sync --name "^ZENTORA$" | head -1)
  xdotool windowfocus --sync "$win"
  # Wait for the first frame, then change the skin with the "+" key.
  for i in $(seq 100); do grep -q "^flip" "$T/trace" 2>/dev/null && break; sleep 0.1; done
  xdotool key --window "$win" plus
  for i in $(seq 100); do [ "$(grep -c "^save" "$T/trace")" -ge 2 ] && break; sleep 0.1; done
  # The window is the 320 x 240 screen twice as large.
  xdotool getwindowgeometry "$win" > "$T/geometry"
  /usr/bin/python3 "$SRC/tests/x_close_window.py" "$win"
  status=0
  wait $pid || status=$?
  echo $status > "$T/status"
'
fail() { echo "FAIL: $*"; echo "--- trace"; cat "$T/trace" 2>/dev/null | head -40; echo "--- stderr"; cat "$T/stderr" 2>/dev/null; exit 1; }
[ "$(cat "$T/status")" = 0 ] || fail "exit status $(cat "$T/status"), want 0"
grep -q "Geometry: 640x480" "$T/geometry" || fail "window geometry: $(cat "$T/geometry")"
[ "$(grep -c '^skin' "$T/trace")" -eq 2 ] || fail "the + key did not change the skin"
[ "$(grep -c '^save' "$T/trace")" -eq 2 ] || fail "the new skin was not saved"
[ "$(tail -1 "$T/trace")" = "exit	0" ] || fail "closing the window did not end ZENTORA"
echo "PASS: window opened at 640x480, + changed and saved the skin, closing the window ended ZENTORA"
