#!/bin/bash
# The console's platform layer (joystick 0, drawing straight to the screen),
# built for this machine as zentora_console: a replay must write the same
# trace as the desktop program's, and a short monkey soak over a generated
# tree must keep every file. So the console's code paths are compiled and
# run here, not only on the console.
# Args: zentora binary, run folder, source dir (as for every shell test).
BIN="$1"; RUN="$2"; SRC="$3"
CONSOLE="$(dirname "$RUN")/zentora_console"
[ -x "$CONSOLE" ] || { echo "console flavour skipped: $CONSOLE not built (ZENTORA_HOST_CONSOLE=OFF)"; exit 77; }
WORK="$(dirname "$RUN")/console-flavour"
echo "== replay, console flavour against the desktop"
bash "$SRC/tools/arm/replay_compare.sh" "$CONSOLE" "$RUN" "$WORK/replay" "$BIN" || exit 1
# Without a script it polls joystick 0 (there is none here, so nothing is
# pressed): it must draw its first screen and keep running until stopped.
# SDL turns SIGINT and SIGTERM into a quit event, which the console never
# reads (it has no quit): so SIGKILL.
echo "== console flavour polling a missing joystick for 2 s"
mkdir -p "$WORK/live/run"
cp -r "$RUN/." "$WORK/live/run/"
rm -f "$WORK/live/run/zentora.sav"
rc=$(cd "$WORK/live/run" && ZENTORA_ROOT="$WORK/replay/root" ZENTORA_TRACE="$WORK/live/trace" \
       SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout -s KILL 2 "$CONSOLE" > "$WORK/live/out" 2>&1
     echo $?)
if [ $rc != 137 ]; then echo "console flavour ended by itself (status $rc):"; cat "$WORK/live/out"; exit 1; fi
grep -q $'^text\t' "$WORK/live/trace" && grep -q '^flip' "$WORK/live/trace" ||
  { echo "console flavour drew nothing without a script"; exit 1; }
echo "first screen drawn, still polling after 2 s"
PY=/usr/bin/python3
[ -x "$PY" ] || PY="$(command -v python3)"
[ -n "$PY" ] || { echo "console flavour soak skipped: no python3"; exit 0; }
echo "== monkey soak, console flavour"
exec "$PY" "$SRC/tools/soak/soak.py" "$CONSOLE" "$RUN" --seed "${ZENTORA_SOAK_SEED:-11}" \
  --refreshes "${ZENTORA_CONSOLE_SOAK_REFRESHES:-20000}"
