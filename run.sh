#!/bin/bash
# Installs what is missing, builds ZENTORA and starts it in a window on the
# bundled demo console. Extra arguments pass on to the program.
set -euo pipefail
cd "$(dirname "$0")"
. tools/setup_machine.sh
install_packages

BUILD=build
echo "== building ($BUILD)"
cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DZENTORA_TESTS=OFF > "$BUILD.cmake.log" 2>&1 \
  || { cat "$BUILD.cmake.log"; exit 1; }
cmake --build "$BUILD" -j"$(nproc)" > "$BUILD.build.log" 2>&1 || { tail -60 "$BUILD.build.log"; exit 1; }

DEMO="$PWD/$BUILD/demo"
echo "== laying out the demo console in $DEMO"
tools/make_demo_console.sh "$DEMO" "$PWD/$BUILD/zentora" "$PWD/$BUILD/run"

if [ -z "${DISPLAY:-}" ] && [ -z "${SDL_VIDEODRIVER:-}" ]; then
  echo "No display found (DISPLAY is not set), so there is no window to open." >&2
  echo "Run it under a display, or headless with SDL_VIDEODRIVER=dummy and a pad script:" >&2
  echo "  SDL_VIDEODRIVER=dummy ZENTORA_PAD=script.txt ./run.sh" >&2
  exit 1
fi

echo "== starting ZENTORA (close the window to quit; F1 shows the keys)"
cd "$BUILD/run"
exec ../zentora --root "$DEMO/root" --scale "${ZENTORA_SCALE:-2}" "$@"
