#!/bin/bash
# Builds ZENTORA for speed (no sanitizers) and runs every benchmark in bench/,
# one line per figure.
# usage: bench/run_all.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
export ZENTORA_BENCH_BUILD=${1:-$PWD/build-bench}
cmake -S . -B "$ZENTORA_BENCH_BUILD" -DCMAKE_BUILD_TYPE=Release -DZENTORA_SANITIZE=OFF > /dev/null
cmake --build "$ZENTORA_BENCH_BUILD" -j"$(nproc)" > /dev/null
for b in bench/*; do
  case "$(basename "$b")" in run_all.sh|*.md|*.txt|lib*) continue ;; esac
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" || echo "FAILED: $b"
done
