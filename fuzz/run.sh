#!/bin/bash
# Runs every fuzzer for SECONDS each (default 60), one after another.
#   fuzz/run.sh [SECONDS] [TARGET...]
# Builds the fuzzers with clang into $ZENTORA_FUZZ_BUILD (default build-fuzz
# beside the source). Starts from the seeds in fuzz/corpus/<target> and keeps
# what it learns in <build>/corpus/<target>; replays fuzz/regressions/<target>
# first. A crash stops the run with the reproducer's path (exit status 1).
# ZENTORA_FUZZ_JOBS=N runs N workers per target (CPU time = N x SECONDS).
set -u
SRC="$(cd "$(dirname "$0")/.." && pwd)"
SECONDS_EACH="${1:-60}"
shift || true
BUILD="${ZENTORA_FUZZ_BUILD:-$SRC/build-fuzz}"
JOBS="${ZENTORA_FUZZ_JOBS:-1}"

skip() { echo "fuzzing skipped: $*"; exit 77; }
CXX="$(command -v clang++ || command -v clang++-14 || true)"
CC="$(command -v clang || command -v clang-14 || true)"
[ -n "$CXX" ] && [ -n "$CC" ] || skip "no clang++ (apt-get install clang)"
echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' > /tmp/zentora-fuzz-probe.$$.cpp
"$CXX" -fsanitize=fuzzer /tmp/zentora-fuzz-probe.$$.cpp -o /tmp/zentora-fuzz-probe.$$ > /dev/null 2>&1
ok=$?
rm -f /tmp/zentora-fuzz-probe.$$*
[ $ok = 0 ] || skip "$CXX cannot link libFuzzer (apt-get install libclang-rt-14-dev)"

if [ ! -f "$BUILD/CMakeCache.txt" ]; then
  CC="$CC" CXX="$CXX" cmake -S "$SRC/fuzz" -B "$BUILD" > "$BUILD.configure.log" 2>&1 ||
    { cat "$BUILD.configure.log"; exit 1; }
fi
make -C "$BUILD" -j2 > "$BUILD/build.log" 2>&1 || { tail -40 "$BUILD/build.log"; echo "fuzz build failed"; exit 1; }

TARGETS=("$@")
if [ ${#TARGETS[@]} -eq 0 ]; then
  for f in "$SRC"/fuzz/*_fuzz.cpp; do t=$(basename "$f" _fuzz.cpp); TARGETS+=("$t"); done
fi

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
status=0
for t in "${TARGETS[@]}"; do
  bin="$BUILD/${t}_fuzz"
  [ -x "$bin" ] || { echo "$t: no fuzzer $bin"; status=1; continue; }
  mkdir -p "$BUILD/corpus/$t" "$BUILD/artifacts/$t"
  # Known crashes first: each must pass now.
  if [ -d "$SRC/fuzz/regressions/$t" ] && [ -n "$(ls -A "$SRC/fuzz/regressions/$t")" ]; then
    if ! "$bin" "$SRC"/fuzz/regressions/$t/* > "$BUILD/artifacts/$t/regressions.log" 2>&1; then
      echo "$t: a regression case fails again:"; tail -30 "$BUILD/artifacts/$t/regressions.log"; status=1; continue
    fi
  fi
  log="$BUILD/artifacts/$t/fuzz.log"
  par=()
  [ "$JOBS" -gt 1 ] && par=(-jobs="$JOBS" -workers="$JOBS")
  # Workers write fuzz-N.log into the working folder: keep that the build's.
  ( cd "$BUILD/artifacts/$t" && rm -f fuzz-*.log &&
    "$bin" -max_total_time="$SECONDS_EACH" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$BUILD/artifacts/$t/" "${par[@]}" \
      "$BUILD/corpus/$t" "$SRC/fuzz/corpus/$t" > "$log" 2>&1 )
  rc=$?
  [ "$JOBS" -gt 1 ] && cat "$BUILD/artifacts/$t"/fuzz-*.log >> "$log" 2>/dev/null
  runs=$(grep -h 'stat::number_of_executed_units' "$log" | awk '{s+=$2} END {print s+0}')
  cov=$(grep -h -o 'cov: [0-9]*' "$log" | tail -1)
  if [ $rc != 0 ]; then
    echo "$t: FAILED after $runs runs ($cov)"
    grep -E 'ERROR|SUMMARY|runtime error|Test unit written|#[0-9]+ 0x' "$log" | head -30
    status=1
  else
    echo "$t: $runs runs in ${SECONDS_EACH}s, $cov, no crash"
  fi
done
exit $status
