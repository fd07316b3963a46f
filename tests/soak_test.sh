#!/bin/bash
# The short monkey soak: random buttons over a generated tree, then every file
# is checked (tools/soak/soak.py). The long one: tools/soak/long.sh.
# ZENTORA_SOAK_REFRESHES / ZENTORA_SOAK_SEED change its size and seed.
# Args: zentora binary, run folder, source dir (as for every shell test).
BIN="$1"; RUN="$2"; SRC="$3"
PY=/usr/bin/python3
[ -x "$PY" ] || PY="$(command -v python3)"
[ -n "$PY" ] || { echo "soak skipped: no python3"; exit 77; }
exec "$PY" "$SRC/tools/soak/soak.py" "$BIN" "$RUN" --seed "${ZENTORA_SOAK_SEED:-7}" \
  --refreshes "${ZENTORA_SOAK_REFRESHES:-50000}"
