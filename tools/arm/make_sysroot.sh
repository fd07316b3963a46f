#!/bin/bash
# Makes WORKDIR/sysroot/root once: Debian's armel SDL 1.2, SDL_image 1.2,
# libpng, libjpeg, zlib, GoogleTest and every library they load at run time, unpacked from the
# packages (the armel development packages cannot be installed beside the
# amd64 ones, so they are fetched with apt-get download and unpacked with
# dpkg -x). Both ARM runs (armel, console stand-in) share it; a lock lets them
# start together.
#   make_sysroot.sh WORKDIR
# Exit status: 0 ready, 1 failed, 77 cannot be made here (says why).
set -u
WORK="$1"
TRIPLET=arm-linux-gnueabi
SYSROOT="$WORK/sysroot"
STAMP="$SYSROOT/.complete"
DEV_PKGS="libsdl1.2-dev:armel libsdl-image1.2-dev:armel libgtest-dev:armel zlib1g-dev:armel libpng-dev:armel libjpeg62-turbo-dev:armel"
RT_ROOTS="libsdl1.2debian:armel libsdl-image1.2:armel libstdc++6:armel"
mkdir -p "$WORK"
# The stamp holds the package lists: a sysroot made from other lists is made again.
ready() { [ -f "$STAMP" ] && [ "$(cat "$STAMP")" = "$DEV_PKGS $RT_ROOTS" ]; }
ready && exit 0

skip() { echo "ARM run skipped: $*"; exit 77; }
fail() { echo "ARM run FAILED: $*"; exit 1; }

exec 9> "$WORK/sysroot.lock"
flock 9
ready && exit 0
command -v dpkg > /dev/null && command -v apt-get > /dev/null || skip "no apt-get/dpkg to fetch the armel packages"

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
echo "$DEV_PKGS $RT_ROOTS" > "$STAMP"
exit 0
