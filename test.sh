#!/bin/bash
# Installs what is missing, builds ZENTORA with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test. With ZENTORA_SHOTS=DIR the
# screenshot writers run too and leave their pictures in DIR. With
# ZENTORA_ARM_UNITS=1 the ARM run also cross-builds the whole unit suite and
# runs it under qemu (as CI does: .ci/run); ZENTORA_SKIP_ARM=1 leaves the ARM
# runs out. With ZENTORA_OPTIMISED=1 (CI too) a Release build without the
# sanitizers is built and tested as well.
set -euo pipefail
cd "$(dirname "$0")"
. tools/setup_machine.sh
install_packages tests

BUILD=${ZENTORA_TEST_BUILD:-build-test}
echo "== building ($BUILD, sanitizers on)"
cmake -S . -B "$BUILD" -DZENTORA_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo > "$BUILD.cmake.log" 2>&1 \
  || { cat "$BUILD.cmake.log"; exit 1; }
# The screenshot writers stay out of the test list CTest keeps.
env -u ZENTORA_SHOTS cmake --build "$BUILD" -j"$(nproc)" > "$BUILD.build.log" 2>&1 || { tail -60 "$BUILD.build.log"; exit 1; }
echo "== running the tests"
SRC=$PWD
cd "$BUILD"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
status=0
rm -f ctest-results.xml
ctest --output-on-failure -j"$(nproc)" --timeout 1500 --output-junit "$PWD/ctest-results.xml" || status=$?
if [ -n "${ZENTORA_SHOTS:-}" ]; then
  mkdir -p "$ZENTORA_SHOTS"
  echo "== writing the screenshots to $ZENTORA_SHOTS"
  # The screenshot writers exist only when ZENTORA_SHOTS is set.
  LSAN_OPTIONS=suppressions=$SRC/tests/lsan.supp:print_suppressions=0 \
    tests/zentora_tests --gtest_filter='*Screenshot*' || status=1
fi
# Every test that did not run, with the reason it gave.
/usr/bin/python3 "$SRC/tools/skipped_tests.py" ctest-results.xml || status=1

# ZENTORA_OPTIMISED=1 (CI sets it) builds a Release configuration, without
# the sanitizers, with the tests, and runs them too: what only the optimiser
# shows (a warning -Werror stops the build on, code that behaves otherwise
# at -O3) shows there. The ARM runs and the fuzz smoke build their own
# programs whatever this build is, so they run in the sanitized pass only.
if [ "${ZENTORA_OPTIMISED:-}" = 1 ]; then
  cd "$SRC"
  OPT=$BUILD-release
  echo "== building ($OPT, Release, no sanitizers)"
  cmake -S . -B "$OPT" -DZENTORA_SANITIZE=OFF -DCMAKE_BUILD_TYPE=Release > "$OPT.cmake.log" 2>&1 \
    || { cat "$OPT.cmake.log"; exit 1; }
  env -u ZENTORA_SHOTS cmake --build "$OPT" -j"$(nproc)" > "$OPT.build.log" 2>&1 || { tail -60 "$OPT.build.log"; exit 1; }
  echo "== running the tests on the Release build"
  cd "$OPT"
  rm -f ctest-results.xml
  ctest --output-on-failure -j"$(nproc)" --timeout 1500 --output-junit "$PWD/ctest-results.xml" \
    -E '^(arm_test|console_build_test|fuzz_smoke_test)$' || status=$?
  /usr/bin/python3 "$SRC/tools/skipped_tests.py" ctest-results.xml || status=1
fi
exit $status
