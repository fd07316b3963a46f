#!/bin/bash
# The long monkey soak, on demand: SEEDS seeds (default 10) of REFRESHES
# refreshes (default 200000) each against a sanitizer build.
#   tools/soak/long.sh BUILD_DIR [REFRESHES] [FIRST_SEED] [SEEDS]
# BUILD_DIR is a build made with -DZENTORA_SANITIZE=ON (it holds zentora and run/).
set -u
BUILD="$1"; N="${2:-200000}"; FIRST="${3:-1}"; SEEDS="${4:-10}"
SRC="$(cd "$(dirname "$0")/../.." && pwd)"
status=0
for ((s = FIRST; s < FIRST + SEEDS; s++)); do
  /usr/bin/python3 "$SRC/tools/soak/soak.py" "$BUILD/zentora" "$BUILD/run" --seed "$s" --refreshes "$N" || status=1
done
exit $status
