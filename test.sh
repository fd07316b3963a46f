#!/bin/bash
# Installs what is missing, builds ZENTORA with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
. tools/setup_machine.sh
install_packages

BUILD=${ZENTORA_TEST_BUILD:-build-test}
echo "== building ($BUILD, sanitizers on)"
cmake -S . -B "$BUILD" -DZENTORA_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo > "$BUILD.cmake.log" 2>&1 \
  || { cat "$BUILD.cmake.log"; exit 1; }
cmake --build "$BUILD" -j"$(nproc)" > "$BUILD.build.log" 2>&1 || { tail -60 "$BUILD.build.log"; exit 1; }
echo "== running the tests"
cd "$BUILD"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
status=0
ctest --output-on-failure -j"$(nproc)" --timeout 1500 || status=$?
# CTest names skipped tests but not why: the tests say it themselves.
grep -h -E '(^SKIP:|skipped:)' Testing/Temporary/LastTest.log 2>/dev/null | sort -u | sed 's/^/  skip reason: /' || true
exit $status
