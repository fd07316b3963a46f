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
PY=/usr/bin/python3
[ -x "$PY" ] || PY="$(command -v python3)"
[ -n "$PY" ] || { echo "console flavour soak skipped: no python3"; exit 0; }
echo "== monkey soak, console flavour"
exec "$PY" "$SRC/tools/soak/soak.py" "$CONSOLE" "$RUN" --seed "${ZENTORA_SOAK_SEED:-11}" \
  --refreshes "${ZENTORA_CONSOLE_SOAK_REFRESHES:-20000}"
