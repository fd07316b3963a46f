#!/bin/bash
# Cross-builds ZENTORA for Debian armel (arm-linux-gnueabi: ARMv5, unsigned
# char, 32-bit pointers, off_t and time_t) with UndefinedBehaviorSanitizer and
# replays it under qemu-user on the dummy video driver; given a host build,
# its traces must equal the host's byte for byte:
#   - a browse through storage, languages, skins, help, pages and the launcher;
#   - a copy pasted twice under the console's storage (tests/console_personality.c
#     cross-built and preloaded), against the host build under its own.
# With --units (or ZENTORA_ARM_UNITS=1) the whole unit suite is cross-built and
# run under qemu-user too: the long part, which CI runs (.ci/run).
#
#   tools/arm/build_and_test.sh [--units] [--host-binary PATH] [WORKDIR]
#
# WORKDIR (default ./build-arm) caches the armel packages, the sysroot made of
# them and the cross build, so a second run only rebuilds what changed.
# Needs: g++-arm-linux-gnueabi, qemu-user (or qemu-user-static), apt-get and
# dpkg (tools/arm/make_sysroot.sh makes the sysroot). The console's own build
# path is checked by tools/arm/console_build_test.sh.
# Exit status: 0 passed, 1 failed, 77 cannot run here (says why).
set -u

HOST_BIN=""
WORK=""
UNITS="${ZENTORA_ARM_UNITS:-}"
while [ $# -gt 0 ]; do
  case "$1" in
    --host-binary) HOST_BIN="$2"; shift 2 ;;
    --units) UNITS=1; shift ;;
    -h|--help) sed -n '2,19p' "$0"; exit 0 ;;
    *) WORK="$1"; shift ;;
  esac
done
SRC="$(cd "$(dirname "$0")/../.." && pwd)"
WORK="${WORK:-$PWD/build-arm}"
mkdir -p "$WORK"
WORK="$(cd "$WORK" && pwd)"
TRIPLET=arm-linux-gnueabi
SYSROOT="$WORK/sysroot"
BUILD="$WORK/build"
JOBS="${ZENTORA_ARM_JOBS:-2}"

skip() { echo "ARM run skipped: $*"; exit 77; }
fail() { echo "ARM run FAILED: $*"; exit 1; }

command -v "$TRIPLET-g++" > /dev/null || skip "no cross compiler $TRIPLET-g++ (apt-get install g++-arm-linux-gnueabi)"
QEMU="$(command -v qemu-arm || command -v qemu-arm-static || true)"
[ -n "$QEMU" ] || skip "no qemu-arm (apt-get install qemu-user)"
command -v dpkg > /dev/null && command -v apt-get > /dev/null || skip "no apt-get/dpkg to fetch the armel packages"

# --- The sysroot (shared with the console stand-in run).
bash "$SRC/tools/arm/make_sysroot.sh" "$WORK" || exit $?
ROOTFS="$SYSROOT/root"

# --- The cross build, with UndefinedBehaviorSanitizer (AddressSanitizer does
# not run under qemu-user), without the benchmarks.
cat > "$WORK/zentora-qemu" <<WRAP
#!/bin/sh
exec "$QEMU" -L "$ROOTFS" "$BUILD/zentora" "\$@"
WRAP
chmod +x "$WORK/zentora-qemu"
echo "== cross-building into $BUILD"
if [ ! -f "$BUILD/CMakeCache.txt" ]; then
  cmake -S "$SRC" -B "$BUILD" -DCMAKE_TOOLCHAIN_FILE="$SRC/cmake/armel.cmake" \
    -DZENTORA_ARM_SYSROOT="$ROOTFS" -DZENTORA_ARM_UBSAN=ON -DZENTORA_BENCH=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG" \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG" \
    -DZENTORA_TEST_BINARY="$WORK/zentora-qemu" > "$WORK/configure.log" 2>&1 ||
    { cat "$WORK/configure.log"; fail "cmake configure"; }
fi
# Only what runs here; no debug information (UBSan's reports carry their
# own source lines), which makes this the quicker build by a third.
targets="zentora rundir"
[ -n "$UNITS" ] && targets="$targets zentora_tests"
make -C "$BUILD" -j"$JOBS" $targets > "$WORK/build.log" 2>&1 || { tail -40 "$WORK/build.log"; fail "cross build"; }
file -L "$BUILD/zentora" | grep -q 'ELF 32-bit LSB.*ARM' || fail "the program is not a 32-bit ARM binary"

# --- The unit tests under qemu-arm, when asked for. The shell tests (fuzzers,
# soak, this run) belong to the host build.
if [ -n "$UNITS" ]; then
  echo "== unit tests under $QEMU"
  ( cd "$BUILD" && QEMU_LD_PREFIX="$ROOTFS" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
      ctest -j"$JOBS" -E '_test$' --output-on-failure > "$WORK/ctest.log" 2>&1 )
  RC=$?
  grep -E 'tests passed|tests failed' "$WORK/ctest.log"
  [ $RC = 0 ] || { grep -E -A30 'Failed|\*\*\*' "$WORK/ctest.log" | head -120; fail "unit tests (log: $WORK/ctest.log)"; }
else
  echo "== unit tests under qemu: not run (--units or ZENTORA_ARM_UNITS=1 runs them)"
fi

# --- A replay of the program itself on the dummy driver; with a host build,
# the two traces must be the same byte for byte.
echo "== replay under $QEMU"
bash "$SRC/tools/arm/replay_compare.sh" "$WORK/zentora-qemu" "$BUILD/run" "$WORK/replay" "$HOST_BIN" ||
  fail "replay"

# --- Pastes under the console's storage: the library cross-built and loaded
# into the ARM program only (qemu -E), the host program under the host build's.
echo "== pastes under the console's storage, under $QEMU"
"$TRIPLET-gcc" -O2 -Wall -Wextra -Werror -shared -fPIC -o "$WORK/libconsole_personality.so" \
  "$SRC/tests/console_personality.c" -ldl > "$WORK/personality.log" 2>&1 ||
  { cat "$WORK/personality.log"; fail "cross build of tests/console_personality.c"; }
cat > "$WORK/zentora-qemu-console-fs" <<WRAP
#!/bin/sh
exec "$QEMU" -L "$ROOTFS" -E LD_PRELOAD="$WORK/libconsole_personality.so" "$BUILD/zentora" "\$@"
WRAP
chmod +x "$WORK/zentora-qemu-console-fs"
HOST_FS=""
[ -n "$HOST_BIN" ] && [ -x "$(dirname "$HOST_BIN")/tests/zentora_on_console_fs" ] &&
  HOST_FS="$(dirname "$HOST_BIN")/tests/zentora_on_console_fs"
bash "$SRC/tools/arm/paste_compare.sh" "$WORK/zentora-qemu-console-fs" "$BUILD/run" "$WORK/paste-replay" "$HOST_FS" ||
  fail "pastes under the console's storage"
echo "ARM run passed"
