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
# The console's program takes no arguments: a menu may pass anything, and
# every argument is ignored. Each list of arguments must give the very run
# that no argument gives: the same trace, nothing printed, status 0.
echo "== console flavour ignores every argument"
mkdir -p "$WORK/args/run"
printf -- '-\nStart\n-\nDown\n-\nB\n-\nSelect\n-\nA\n-\n' > "$WORK/args/pad"
# args_run NAME ARGS...: one run from a fresh copy of the run folder.
args_run() {
  local name=$1; shift
  rm -rf "$WORK/args/run" "$WORK/args/trace-$name"; cp -r "$RUN" "$WORK/args/run"; rm -f "$WORK/args/run/zentora.sav"
  (cd "$WORK/args/run" && ZENTORA_ROOT="$WORK/replay/root" ZENTORA_PAD="$WORK/args/pad" \
     ZENTORA_TRACE="$WORK/args/trace-$name" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
     timeout 60 "$CONSOLE" "$@" > "$WORK/args/out-$name" 2>&1)
}
args_run none || { echo "console flavour without arguments: status $?"; exit 1; }
grep -q '^flip' "$WORK/args/trace-none" || { echo "console flavour drew nothing"; exit 1; }
args_failed=0
while IFS= read -r line; do
  eval "set -- $line"
  args_run given "$@"
  status=$?
  if [ $status != 0 ] || [ -s "$WORK/args/out-given" ] || ! cmp -s "$WORK/args/trace-none" "$WORK/args/trace-given"; then
    echo "FAIL: console flavour with [$line]: status $status, printed: $(head -3 "$WORK/args/out-given")"
    diff "$WORK/args/trace-none" "$WORK/args/trace-given" 2>&1 | head -5
    args_failed=1
  fi
done <<'ARGS'
--help
-h
--version
--root
--root=
--root /no/such/folder
--scale
--scale 0
--scale 3
--scale=x
--frobnicate extra words
'' ' ' '--'
ARGS
[ $args_failed = 0 ] || exit 1
echo "every argument ignored"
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
