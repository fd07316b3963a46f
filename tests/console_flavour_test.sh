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
# reads (it has no quit): so SIGKILL. It is stopped once its first screen is
# in the trace, however long that took (a busy machine is slow, not wrong).
echo "== console flavour polling a missing joystick"
mkdir -p "$WORK/live/run"
cp -r "$RUN/." "$WORK/live/run/"
rm -f "$WORK/live/run/zentora.sav" "$WORK/live/trace"
(cd "$WORK/live/run" && ZENTORA_ROOT="$WORK/replay/root" ZENTORA_TRACE="$WORK/live/trace" \
   SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy exec "$CONSOLE" > "$WORK/live/out" 2>&1) &
live=$!
# At most 10 minutes: a hang, not slowness.
for _ in $(seq 1 6000); do
  grep -q '^flip' "$WORK/live/trace" 2> /dev/null && break
  kill -0 $live 2> /dev/null || break
  sleep 0.1
done
if ! kill -0 $live 2> /dev/null; then
  wait $live; echo "console flavour ended by itself (status $?):"; cat "$WORK/live/out"; exit 1
fi
# A few more polls of the pad after the first screen.
sleep 0.5
kill -0 $live 2> /dev/null || { wait $live; echo "console flavour ended after its first screen (status $?)"; exit 1; }
kill -KILL $live; wait $live 2> /dev/null
grep -q $'^text\t' "$WORK/live/trace" && grep -q '^flip' "$WORK/live/trace" ||
  { echo "console flavour drew nothing without a script"; exit 1; }
echo "first screen drawn, still polling"
PY=/usr/bin/python3
[ -x "$PY" ] || PY="$(command -v python3)"
[ -n "$PY" ] || { echo "console flavour soak skipped: no python3"; exit 77; }
echo "== monkey soak, console flavour"
exec "$PY" "$SRC/tools/soak/soak.py" "$CONSOLE" "$RUN" --seed "${ZENTORA_SOAK_SEED:-11}" \
  --refreshes "${ZENTORA_CONSOLE_SOAK_REFRESHES:-20000}"
