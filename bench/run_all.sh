#!/bin/bash
# Builds ZENTORA for speed (no sanitizers) and runs every benchmark in bench/,
# one line per figure. A figure that misses its goal (or could not be
# measured) ends in "MISSES ITS GOAL"; those lines are repeated at the end.
# Then it writes docs/performance.md from what they printed
# (bench/performance_doc.py), so the documents give the figures measured.
# ZENTORA_BENCH_ONLY="NAME ..." runs only those benchmarks; the others are
# listed as not run.
# usage: bench/run_all.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
export ZENTORA_BENCH_BUILD=${1:-$PWD/build-bench}
cmake -S . -B "$ZENTORA_BENCH_BUILD" -DCMAKE_BUILD_TYPE=Release -DZENTORA_SANITIZE=OFF > /dev/null
cmake --build "$ZENTORA_BENCH_BUILD" -j"$(nproc)" > /dev/null
out=$(mktemp)
trap 'rm -f "$out"' EXIT
# The benchmarks: every program in bench/ but this one, its document writer
# and the libraries (tests/performance_doc_test.sh lists them alike).
benches=()
for b in bench/*; do
  case "$(basename "$b")" in run_all.sh|performance_doc.py|*.md|*.txt|lib*) continue ;; esac
  [ -x "$b" ] || continue
  benches+=("$(basename "$b")")
done
for name in "${benches[@]}"; do
  if [ -n "${ZENTORA_BENCH_ONLY:-}" ] && ! [[ " $ZENTORA_BENCH_ONLY " == *" $name "* ]]; then continue; fi
  echo "== $name" | tee -a "$out"
  "bench/$name" 2>&1 | tee -a "$out" || echo "FAILED: bench/$name" | tee -a "$out"
done
missed=$(grep -E 'MISSES ITS GOAL|^FAILED: ' "$out" || true)
if [ -n "$missed" ]; then
  echo "== figures that miss their goal"
  echo "$missed"
else
  echo "== every figure with a goal meets it"
fi
machine="$(uname -m), $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1), $(nproc) cores"
when=$(date -u '+%Y-%m-%d %H:%M UTC')
commit=$(git describe --always --dirty 2>/dev/null || echo unknown)
/usr/bin/python3 bench/performance_doc.py write "$out" "$when" "$machine" "$commit" "${benches[@]}" > docs/performance.md.new
mv docs/performance.md.new docs/performance.md
echo "== written: docs/performance.md"
