#!/bin/bash
# Cross-builds ZENTORA and its unit tests for Debian armel (arm-linux-gnueabi:
# ARMv5, unsigned char, 32-bit pointers and time_t) and runs them under
# qemu-user, then replays the program itself on the dummy video driver and,
# given a host build, compares its trace with the host's byte for byte.
#
#   tools/arm/build_and_test.sh [--host-binary PATH] [WORKDIR]
#
# WORKDIR (default ./build-arm) caches the armel packages, the sysroot made of
# them and the cross build, so a second run only rebuilds what changed.
# Needs: g++-arm-linux-gnueabi, qemu-user (or qemu-user-static), apt-get and
# dpkg. The armel SDL development packages cannot be installed beside the
# amd64 ones, so they are fetched with apt-get download and unpacked with
# dpkg -x. Exit status: 0 passed, 1 failed, 77 cannot run here (says why).
set -u

HOST_BIN=""
WORK=""
while [ $# -gt 0 ]; do
  case "$1" in
    --host-binary) HOST_BIN="$2"; shift 2 ;;
    -h|--help) sed -n '2,15p' "$0"; exit 0 ;;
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

# --- The sysroot: armel SDL 1.2, SDL_image 1.2, GoogleTest and every library
# they load at run time, unpacked from Debian's packages.
DEV_PKGS="libsdl1.2-dev:armel libsdl-image1.2-dev:armel libgtest-dev:armel"
RT_ROOTS="libsdl1.2debian:armel libsdl-image1.2:armel libstdc++6:armel"
STAMP="$SYSROOT/.complete"
if [ ! -f "$STAMP" ]; then
  echo "== building the armel sysroot in $SYSROOT"
  if ! apt-cache show libsdl1.2-dev:armel > /dev/null 2>&1; then
    if [ "$(id -u)" = 0 ]; then
      dpkg --add-architecture armel && apt-get update -qq > /dev/null 2>&1
    fi
    apt-cache show libsdl1.2-dev:armel > /dev/null 2>&1 ||
      skip "apt knows no armel packages (as root: dpkg --add-architecture armel && apt-get update)"
  fi
  rm -rf "$SYSROOT"
  mkdir -p "$SYSROOT/debs" "$SYSROOT/root"
  # The run-time closure, without the SDL 1.2-on-SDL2 shim that can stand in
  # for libsdl1.2debian (both ship libSDL-1.2.so.0) and without tools.
  RT_PKGS=$(apt-cache depends --recurse --no-recommends --no-suggests --no-conflicts \
              --no-breaks --no-replaces --no-enhances $RT_ROOTS 2>/dev/null |
            grep -v '^ ' | grep ':armel$' | grep -v -E '^(libsdl1\.2-compat|libsdl2|sysvinit-utils)' | sort -u)
  [ -n "$RT_PKGS" ] || skip "cannot resolve the armel package list"
  ( cd "$SYSROOT/debs" && apt-get download $DEV_PKGS $RT_PKGS > download.log 2>&1 ) ||
    skip "apt-get download of the armel packages failed (offline?); see $SYSROOT/debs/download.log"
  for deb in "$SYSROOT"/debs/*.deb; do
    dpkg -x "$deb" "$SYSROOT/root" || fail "dpkg -x $deb"
  done
  # The cross compiler's own sanitizer runtimes, for the UBSan build.
  cp -a /usr/$TRIPLET/lib/libubsan.so* /usr/$TRIPLET/lib/libatomic.so* "$SYSROOT/root/lib/$TRIPLET/" 2>/dev/null
  touch "$STAMP"
fi
ROOTFS="$SYSROOT/root"

# --- The cross build, with UndefinedBehaviorSanitizer (AddressSanitizer does
# not run under qemu-user).
cat > "$WORK/zentora-qemu" <<WRAP
#!/bin/sh
exec "$QEMU" -L "$ROOTFS" "$BUILD/zentora" "\$@"
WRAP
chmod +x "$WORK/zentora-qemu"
echo "== cross-building into $BUILD"
if [ ! -f "$BUILD/CMakeCache.txt" ]; then
  cmake -S "$SRC" -B "$BUILD" -DCMAKE_TOOLCHAIN_FILE="$SRC/cmake/armel.cmake" \
    -DZENTORA_ARM_SYSROOT="$ROOTFS" -DZENTORA_ARM_UBSAN=ON \
    -DZENTORA_TEST_BINARY="$WORK/zentora-qemu" > "$WORK/configure.log" 2>&1 ||
    { cat "$WORK/configure.log"; fail "cmake configure"; }
fi
make -C "$BUILD" -j"$JOBS" > "$WORK/build.log" 2>&1 || { tail -40 "$WORK/build.log"; fail "cross build"; }
file -L "$BUILD/zentora" | grep -q 'ELF 32-bit LSB.*ARM' || fail "the program is not a 32-bit ARM binary"

# --- The console's own build (ZENTORA_CONSOLE, ARMv4T) through the GP2X
# toolchain file, with the armel compiler standing in for a GP2X toolchain:
# proves the console-only code compiles warning-free.
echo "== console build (cmake/gp2x.cmake) into $WORK/console"
mkdir -p "$WORK/gp2x-toolchain/bin"
ln -sf "$(command -v $TRIPLET-gcc)" "$WORK/gp2x-toolchain/bin/arm-linux-gnu-gcc"
ln -sf "$(command -v $TRIPLET-g++)" "$WORK/gp2x-toolchain/bin/arm-linux-gnu-g++"
if [ ! -f "$WORK/console/CMakeCache.txt" ]; then
  cmake -S "$SRC" -B "$WORK/console" -DCMAKE_TOOLCHAIN_FILE="$SRC/cmake/gp2x.cmake" \
    -DGP2X_TOOLCHAIN="$WORK/gp2x-toolchain" -DGP2X_SYSROOT="$ROOTFS" -DGP2X_STATIC=OFF \
    -DGP2X_PKG_CONFIG_LIBDIR="$ROOTFS/usr/lib/$TRIPLET/pkgconfig" > "$WORK/console-configure.log" 2>&1 ||
    { cat "$WORK/console-configure.log"; fail "console configure"; }
fi
make -C "$WORK/console" -j"$JOBS" zentora > "$WORK/console-build.log" 2>&1 ||
  { tail -40 "$WORK/console-build.log"; fail "console build"; }

# --- The unit tests under qemu-arm. The shell tests (fuzzers, soak, this
# run) belong to the host build.
echo "== unit tests under $QEMU"
( cd "$BUILD" && QEMU_LD_PREFIX="$ROOTFS" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
    ctest -j"$JOBS" -E '_test$' --output-on-failure > "$WORK/ctest.log" 2>&1 )
RC=$?
grep -E 'tests passed|tests failed' "$WORK/ctest.log"
[ $RC = 0 ] || { grep -E -A30 'Failed|\*\*\*' "$WORK/ctest.log" | head -120; fail "unit tests (log: $WORK/ctest.log)"; }

# --- A replay of the program itself on the dummy driver; with a host build,
# the two traces must be the same byte for byte.
echo "== replay under $QEMU"
bash "$SRC/tools/arm/replay_compare.sh" "$WORK/zentora-qemu" "$BUILD/run" "$WORK/replay" "$HOST_BIN" ||
  fail "replay"
echo "ARM run passed"
