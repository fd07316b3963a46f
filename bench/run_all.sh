#!/bin/bash
# Builds ZENTORA for speed (no sanitizers) and runs every benchmark in bench/,
# one line per figure. A figure that misses its goal (or could not be
# measured) ends in "MISSES ITS GOAL"; those lines are repeated at the end.
# usage: bench/run_all.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
export ZENTORA_BENCH_BUILD=${1:-$PWD/build-bench}
cmake -S . -B "$ZENTORA_BENCH_BUILD" -DCMAKE_BUILD_TYPE=Release -DZENTORA_SANITIZE=OFF > /dev/null
cmake --build "$ZENTORA_BENCH_BUILD" -j"$(nproc)" > /dev/null
out=$(mktemp)
trap 'rm -f "$out"' EXIT
for b in bench/*; do
  case "$(basename "$b")" in run_all.sh|*.md|*.txt|lib*) continue ;; esac
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" 2>&1 | tee -a "$out" || echo "FAILED: $b" | tee -a "$out"
done
missed=$(grep -E 'MISSES ITS GOAL|^FAILED: ' "$out" || true)
if [ -n "$missed" ]; then
  echo "== figures that miss their goal"
  echo "$missed"
else
  echo "== every figure with a goal meets it"
fi
