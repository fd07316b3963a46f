#!/bin/bash
# Installs what building and running need, builds ZENTORA and starts it on the
# bundled demo console: in a window, or headless with SDL_VIDEODRIVER=dummy
# and a pad script. Extra arguments pass on to the program.
#
# ZENTORA runs in $BUILD/run (where its font.dat, skins and settings are), so
# run.sh tells it the folder it was called from (ZENTORA_CALLER_DIR): relative
# paths in ZENTORA_PAD, ZENTORA_TRACE, --root and the pad script's shot lines
# are taken from there. ZENTORA_RUN_BUILD names another build folder.
set -euo pipefail
export ZENTORA_CALLER_DIR=${ZENTORA_CALLER_DIR:-$PWD}
cd "$(dirname "$0")"
. tools/setup_machine.sh
install_packages

BUILD=${ZENTORA_RUN_BUILD:-build}
echo "== building ($BUILD)"
# The program and its viewer only: no tests, benchmarks or console flavour.
cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DZENTORA_TESTS=OFF -DZENTORA_BENCH=OFF -DZENTORA_HOST_CONSOLE=OFF > "$BUILD.cmake.log" 2>&1 \
  || { cat "$BUILD.cmake.log"; exit 1; }
cmake --build "$BUILD" -j"$(nproc)" > "$BUILD.build.log" 2>&1 || { tail -60 "$BUILD.build.log"; exit 1; }
BUILD=$(cd "$BUILD" && pwd)

DEMO="$BUILD/demo"
echo "== laying out the demo console in $DEMO"
# The demo's system menu starts ZENTORA again after a program with these same
# arguments, so what was asked for here (--scale 3) stays.
tools/make_demo_console.sh "$DEMO" "$BUILD/zentora" "$BUILD/run" "$@"

driver=${SDL_VIDEODRIVER:-}
if [ -z "${DISPLAY:-}" ] && [ -z "$driver" ]; then
  echo "No display found (DISPLAY is not set), so there is no window to open." >&2
  echo "Run it under a display, or headless with SDL_VIDEODRIVER=dummy and a pad script:" >&2
  echo "  SDL_VIDEODRIVER=dummy ZENTORA_PAD=script.txt ./run.sh" >&2
  exit 1
fi

if [ -n "${DISPLAY:-}" ] && { [ -z "$driver" ] || [ "$driver" = x11 ]; }; then
  echo "== starting ZENTORA in a window (close it to quit; the keys are in README.md, \"Buttons and keys\")"
else
  echo "== starting ZENTORA headless (SDL_VIDEODRIVER=$driver)"
fi
cd "$BUILD/run"
exec ../zentora --root "$DEMO/root" --scale "${ZENTORA_SCALE:-2}" "$@"
