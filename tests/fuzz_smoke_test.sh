#!/bin/bash
# Every fuzzer for a few seconds (ZENTORA_FUZZ_SMOKE_SECONDS, default 3), and
# every regression case once. The fuzzers are built with clang in a folder
# beside this build; skipped, with the reason, without clang or libFuzzer.
# Args: zentora binary, run folder, source dir (as for every shell test).
RUN="$2"; SRC="$3"
export ZENTORA_FUZZ_BUILD="$(dirname "$RUN")/fuzz"
exec bash "$SRC/fuzz/run.sh" "${ZENTORA_FUZZ_SMOKE_SECONDS:-3}"
