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
ctest --output-on-failure -j"$(nproc)" --timeout 1500
