#!/bin/bash
# The console's build path, end to end, with a stand-in for its toolchain
# (tools/arm/standin_toolchain.sh: this machine's armel cross compiler behind
# the open2x prefix, held to C++98 and ARMv4T, telling version tests it is
# glibc 2.3, with an sdl-config and no .pc files): configures and builds
# through cmake/gp2x.cmake exactly as a console owner does, then checks that
#   - only the program is built, as the console's GCC 4.1.1 would be asked to;
#   - ZENTORA's own objects hold no instruction newer than ARMv4T and no
#     floating-point hardware instruction;
#   - every C library function the program imports is in glibc 2.3.6;
#   - a replay of the program under qemu-arm (-cpu arm926, the oldest CPU
#     Debian's libraries run on) writes the same trace as the host's;
#   - the card package holds exactly what goes on the card, and is named and
#     marked as a stand-in (its program is EABI, which the GP2X cannot start);
#   - an owner's library folder with .pc files (and no sdl-config) links
#     statically with .a files only, SDL_image's libpng and libjpeg after it,
#     and without libjpeg.a stops at configure, naming it;
#   - a devkitGP2X-style folder (prefix arm-linux-) configures with the
#     default static link (SDL_image, libpng, libjpeg, SDL), and its card
#     target refuses to pack a stand-in that was not asked for.
# The stand-in links dynamically against Debian's armel libraries (their
# static closure is not packaged); neither it nor qemu is the console, and
# what it builds does not start on a GP2X.
#
#   console_build_test.sh [--host-binary PATH] [WORKDIR]
# WORKDIR (default ./build-arm) is shared with tools/arm/build_and_test.sh
# (the sysroot). Exit status: 0 passed, 1 failed, 77 cannot run here.
set -u
HOST_BIN=""
WORK=""
while [ $# -gt 0 ]; do
  case "$1" in
    --host-binary) HOST_BIN="$2"; shift 2 ;;
    -h|--help) sed -n '2,27p' "$0"; exit 0 ;;
    *) WORK="$1"; shift ;;
  esac
done
SRC="$(cd "$(dirname "$0")/../.." && pwd)"
WORK="${WORK:-$PWD/build-arm}"
mkdir -p "$WORK"
WORK="$(cd "$WORK" && pwd)"
TRIPLET=arm-linux-gnueabi
ROOTFS="$WORK/sysroot/root"
TOOLCHAIN="$WORK/open2x-standin"
BUILD="$WORK/console"
JOBS="${ZENTORA_ARM_JOBS:-2}"

skip() { echo "console build check skipped: $*"; exit 77; }
fail() { echo "console build check FAILED: $*"; exit 1; }
# A failed check after the build: the others still run and say their part.
failed=0
bad() { echo "console build check FAILED: $*"; failed=1; }

command -v "$TRIPLET-g++" > /dev/null || skip "no cross compiler $TRIPLET-g++ (apt-get install g++-arm-linux-gnueabi)"
command -v "$TRIPLET-objdump" > /dev/null || skip "no $TRIPLET-objdump (apt-get install binutils-arm-linux-gnueabi)"
QEMU="$(command -v qemu-arm || command -v qemu-arm-static || true)"
[ -n "$QEMU" ] || skip "no qemu-arm (apt-get install qemu-user)"
command -v python3 > /dev/null || skip "no python3 to read the card package"

bash "$SRC/tools/arm/make_sysroot.sh" "$WORK" || exit $?

# --- Configure and build as a console owner does: the toolchain folder only;
# prefix, SDL and everything else found from it.
bash "$SRC/tools/arm/standin_toolchain.sh" "$ROOTFS" "$TOOLCHAIN" arm-open2x-linux- || fail "stand-in toolchain"
echo "== console build (cmake/gp2x.cmake, stand-in open2x toolchain) into $BUILD"
cmake -S "$SRC" -B "$BUILD" -DCMAKE_TOOLCHAIN_FILE="$SRC/cmake/gp2x.cmake" \
  -DGP2X_TOOLCHAIN="$TOOLCHAIN" -DGP2X_STATIC=OFF -DGP2X_STANDIN_CARD=ON > "$WORK/console-configure.log" 2>&1 ||
  { cat "$WORK/console-configure.log"; fail "configure"; }
cache() { sed -n "s/^$1:[A-Z]*=//p" "$BUILD/CMakeCache.txt"; }
[ "$(cache GP2X_PREFIX)" = arm-open2x-linux- ] || fail "the prefix was not found from the toolchain folder: $(cache GP2X_PREFIX)"
version=$(sed -n 's/^set(CMAKE_CXX_COMPILER_VERSION "\(.*\)")$/\1/p' "$BUILD"/CMakeFiles/*/CMakeCXXCompiler.cmake)
[ "$version" = 4.1.1 ] || fail "CMake did not take the stand-in for GCC 4.1.1 (${version:-no version})"
grep -q 'SDL from .*sdl-config' "$WORK/console-configure.log" || fail "SDL was not found through sdl-config"
# Only the program (and its run folder and card): no tests, benchmarks or fuzzers.
targets=$(make -C "$BUILD" help | sed -n 's/^\.\.\. \([^ ]*\).*/\1/p' |
          grep -v -x -E 'all|clean|depend|edit_cache|rebuild_cache|list_install_components|install.*|zentora|zentora_core|zentora_view|zentora_viewer|rundir|card|.*\.(o|i|s)')
[ -z "$targets" ] || fail "the console build has more than the program: $(echo $targets)"
make -C "$BUILD" -j"$JOBS" zentora zentora_view rundir card > "$WORK/console-build.log" 2>&1 ||
  { tail -40 "$WORK/console-build.log"; fail "build"; }
flags=$(cat "$BUILD"/CMakeFiles/zentora_core.dir/flags.make)
for f in -mcpu=arm920t -mfloat-abi=soft -DZENTORA_CONSOLE; do
  case "$flags" in *" $f"*) ;; *) fail "the program is not compiled with $f" ;; esac
done
file -L "$BUILD/zentora" | grep -q 'ELF 32-bit LSB.*ARM' || fail "the program is not a 32-bit ARM binary"

# --- ZENTORA's own code: ARMv4T, ARM state, no coprocessor.
echo "== instructions of ZENTORA's objects"
objs=$(find "$BUILD/CMakeFiles/zentora.dir" "$BUILD/CMakeFiles/zentora_core.dir" \
            "$BUILD/CMakeFiles/zentora_view.dir" "$BUILD/CMakeFiles/zentora_viewer.dir" -name '*.o' | sort)
[ -n "$objs" ] || fail "no object files found"
nobj=0
for o in $objs; do
  nobj=$((nobj + 1))
  arch=$("$TRIPLET-readelf" -A "$o" | sed -n 's/^ *Tag_CPU_arch: //p')
  [ "$arch" = v4T ] || fail "$o is built for ${arch:-an unknown CPU}, not ARMv4T"
  # Thumb code would be marked by $t mapping symbols.
  if "$TRIPLET-readelf" -s -W "$o" | grep -q -E ' \$t(\.|$)'; then fail "$o holds Thumb code"; fi
  # Mnemonics of ARMv5 and later (and of VFP/FPA hardware floating point).
  bad=$("$TRIPLET-objdump" -d --no-show-raw-insn "$o" |
        awk -F'\t' 'NF >= 2 && $1 ~ /^ *[0-9a-f]+:$/ { split($2, m, /[ .]/); print m[1] }' |
        grep -E -x '(blx|bxj|clz|bkpt|ldrd|strd|pld|pli|mcrr|mrrc|cdp2|ldc2|stc2|mcr2|mrc2|qadd|qsub|qdadd|qdsub|smla(bb|bt|tb|tt|wb|wt)|smlal(bb|bt|tb|tt)|smul(bb|bt|tb|tt|wb|wt)|ldrex.*|strex.*|clrex|rev|rev16|revsh|rbit|[su]xt.*|sel|[su]sat.*|pkh..|cps.*|srs.*|rfe.*|setend|smuad.*|smlad.*|smusd.*|smlsd.*|umaal|[su]h?add.*|[su]h?sub.*|uq.*|usad.*|movw|movt|bfc|bfi|[su]bfx|sdiv|udiv|dmb|dsb|isb|wfe|wfi|sev|yield|v[a-z].*|f[a-z]+[sd]|ldf.|stf.|mvf.|adf.|suf.|muf.|dvf.|cdp|ldc|stc|mcr|mrc)(eq|ne|cs|hs|cc|lo|mi|pl|vs|vc|hi|ls|ge|lt|gt|le|al)?' |
        sort -u | tr '\n' ' ')
  [ -z "$bad" ] || fail "$o holds instructions the ARM920T lacks: $bad"
done
echo "ARMv4T only: $nobj objects"

# --- What the program imports from the C library.
echo "== C library imports"
bash "$SRC/tools/arm/check_imports.sh" "$BUILD/zentora" || bad "the program calls what the console's C library lacks (guard such a call by the C library's version, __GLIBC_PREREQ, with a run-time fallback)"
bash "$SRC/tools/arm/check_imports.sh" "$BUILD/zentora_view" || bad "the viewer calls what the console's C library lacks"

# --- A replay under qemu-arm, the trace compared with the host's.
cat > "$WORK/console-qemu" <<WRAP
#!/bin/sh
exec "$QEMU" -cpu arm926 -L "$ROOTFS" "$BUILD/zentora" "\$@"
WRAP
chmod +x "$WORK/console-qemu"
echo "== replay of the console build under $QEMU -cpu arm926"
bash "$SRC/tools/arm/replay_compare.sh" "$WORK/console-qemu" "$BUILD/run" "$WORK/console-replay" "$HOST_BIN" ||
  bad "replay"

# --- The viewer under qemu-arm: a Shift-JIS and a UTF-8 text paged forward and
# back, each trace equal to the host viewer's.
echo "== viewer replay of the console build"
cat > "$WORK/view-qemu" <<WRAP
#!/bin/sh
exec "$QEMU" -cpu arm926 -L "$ROOTFS" "$BUILD/zentora_view" "\$@"
WRAP
chmod +x "$WORK/view-qemu"
HOST_VIEW=""
[ -n "$HOST_BIN" ] && [ -x "$(dirname "$HOST_BIN")/zentora_view" ] && HOST_VIEW="$(dirname "$HOST_BIN")/zentora_view"
VW="$WORK/view-replay"
rm -rf "$VW"; mkdir -p "$VW/run" "$VW/root/mnt/sd"
cp -r "$BUILD/run/font.dat" "$BUILD/run/skin" "$VW/run/"
# ZENTORA to go back to (the replay ends there, on both builds).
printf '#!/bin/sh\n' > "$VW/run/zentora.gpe"
chmod +x "$VW/run/zentora.gpe"
python3 - "$VW" <<'PY'
import sys
d = sys.argv[1]
text = "".join("%d: 吾輩は猫である。名前はまだ無い。\tTab ｶﾅ and ASCII wrapped past the edge of the screen\r\n" % i
               for i in range(200))
open(d + "/root/mnt/sd/sjis.txt", "wb").write(text.encode("cp932"))
open(d + "/root/mnt/sd/utf8.txt", "wb").write(("\ufeff" + text.replace("\r\n", "\n") + "\x01\x7f\xe9").encode("utf-8"))
PY
printf -- '-\nDown\n-\nRight\n-\nRight\n-\nUp\n-\nLeft\n-\nHelp\n-\nA\n-\n' > "$VW/pad"
# The viewer remembers where each text was left (zentora.pos): each run
# starts from the top, so the two builds' traces compare. A replay runs only
# under a storage root.
for f in sjis utf8; do
  rm -f "$VW/run/zentora.pos"
  (cd "$VW/run" && SDL_VIDEODRIVER=dummy ZENTORA_ROOT="$VW/root" ZENTORA_PAD="$VW/pad" ZENTORA_TRACE="$VW/arm-$f" \
     "$WORK/view-qemu" "$VW/root/mnt/sd/$f.txt" > "$VW/arm-$f.out" 2>&1) || bad "viewer replay of $f.txt: $(tail -3 "$VW/arm-$f.out")"
  grep -q "^text	0	14	" "$VW/arm-$f" || bad "the console viewer drew no text page of $f.txt"
  if [ -n "$HOST_VIEW" ]; then
    rm -f "$VW/run/zentora.pos"
    (cd "$VW/run" && SDL_VIDEODRIVER=dummy ZENTORA_ROOT="$VW/root" ZENTORA_PAD="$VW/pad" ZENTORA_TRACE="$VW/host-$f" \
       "$HOST_VIEW" "$VW/root/mnt/sd/$f.txt" > /dev/null 2>&1)
    cmp -s "$VW/arm-$f" "$VW/host-$f" || bad "the console viewer's trace of $f.txt differs from the host's: $(diff "$VW/arm-$f" "$VW/host-$f" | head -5)"
  fi
done

# --- The card package.
echo "== card package"
bash "$SRC/tools/arm/check_card.sh" "$BUILD" "$SRC" || bad "card package"

# --- An owner's library folder with .pc files and static libraries (as an
# open2x pack built from source installs them): the static link must take
# every library as its .a file, with SDL_image's PNG and JPEG libraries
# (SDL_image's .pc names neither) after it; and a pack without libjpeg.a
# must fail at configure, naming it, not at the link.
echo "== owner-style library folder: .pc files, static libraries"
OWNER="$WORK/owner-standin"
bash "$SRC/tools/arm/standin_toolchain.sh" "$ROOTFS" "$OWNER" arm-open2x-linux- || fail "stand-in owner folder"
rm -f "$OWNER/bin/sdl-config"
mkdir -p "$OWNER/lib/pkgconfig"
pc() {  # name, Libs, Libs.private, Requires
  printf 'prefix=%s\nlibdir=${prefix}/lib\nincludedir=${prefix}/include\n\nName: %s\nDescription: %s\nVersion: 1\nRequires: %s\nLibs: -L${libdir} %s\nLibs.private: %s\nCflags: -I${includedir}\n' \
    "$OWNER" "$1" "$1" "$4" "$2" "$3" > "$OWNER/lib/pkgconfig/$1.pc"
}
pc sdl "-lSDL" "-lpthread -lm -ldl" ""
pc SDL_image "-lSDL_image" "" "sdl"
pc libpng "-lpng16" "-lz -lm" "zlib"
pc libjpeg "-ljpeg" "" ""
pc zlib "-lz" "" ""
sed -i 's|^Cflags: .*|Cflags: -I${includedir}/SDL -D_GNU_SOURCE=1 -D_REENTRANT|' "$OWNER/lib/pkgconfig/sdl.pc"
owner_configure() {  # build folder
  rm -rf "$1"
  cmake -S "$SRC" -B "$1" -DCMAKE_TOOLCHAIN_FILE="$SRC/cmake/gp2x.cmake" -DGP2X_TOOLCHAIN="$OWNER" > "$1.log" 2>&1
}
if ! owner_configure "$WORK/console-owner"; then
  tail -20 "$WORK/console-owner.log"; bad "configure with the owner's library folder"
else
  grep -q 'SDL from pkg-config' "$WORK/console-owner.log" || bad "SDL was not found through the owner's .pc files"
  link=$(cat "$WORK/console-owner/CMakeFiles/zentora.dir/link.txt")
  case "$link" in *" -static"*) ;; *) bad "the owner's program is not linked statically: $link" ;; esac
  # A shared object on a static link: "attempted static link of dynamic object".
  so=$(echo " $link " | tr ' ' '\n' | grep -E '\.so(\.[0-9]+)*$' | tr '\n' ' ')
  [ -z "$so" ] || bad "the static link names shared libraries: $so"
  # In order: SDL_image, its image libraries, then SDL; zlib after libpng.
  order=$(echo " $link " | tr ' ' '\n' | sed -n -E 's%.*/lib(SDL_image|png16|jpeg|SDL|z)[.]a$%\1%p' | tr '\n' ' ')
  case "$order" in
    "SDL_image png16 jpeg z SDL "*|"SDL_image png16 jpeg SDL z "*) echo "static link order: $order" ;;
    *) bad "the static link does not hold SDL_image, libpng, libjpeg, zlib and SDL as .a files in order: $order ($link)" ;;
  esac
  # The viewer's link line too.
  vlink=$(cat "$WORK/console-owner/CMakeFiles/zentora_view.dir/link.txt")
  case "$vlink" in *libpng16.a*libjpeg.a*) ;; *) bad "the viewer's static link lacks libpng or libjpeg: $vlink" ;; esac
fi
# Without libjpeg.a: configure stops and names it.
rm -f "$OWNER/lib/libjpeg.a"
if owner_configure "$WORK/console-owner-nojpeg"; then
  bad "a pack without libjpeg.a configured (its link would fail on jpeg_* symbols)"
elif ! grep -q 'libjpeg' "$WORK/console-owner-nojpeg.log"; then
  tail -5 "$WORK/console-owner-nojpeg.log"; bad "the configure without libjpeg.a failed without naming libjpeg"
else
  echo "without libjpeg.a: $(grep -m1 -o 'a static libjpeg.*not found' "$WORK/console-owner-nojpeg.log")"
fi

# --- A devkitGP2X-style folder: prefix arm-linux-, static by default.
echo "== devkitGP2X-style folder, default (static) link: configure"
DEVKIT="$WORK/devkitgp2x-standin"
bash "$SRC/tools/arm/standin_toolchain.sh" "$ROOTFS" "$DEVKIT" arm-linux- || fail "stand-in devkitGP2X folder"
rm -rf "$WORK/console-static"
GP2X_TOOLCHAIN="$DEVKIT" cmake -S "$SRC" -B "$WORK/console-static" -DCMAKE_TOOLCHAIN_FILE="$SRC/cmake/gp2x.cmake" \
  > "$WORK/console-static.log" 2>&1 || { cat "$WORK/console-static.log"; fail "configure of the static build"; }
link=$(cat "$WORK/console-static/CMakeFiles/zentora.dir/link.txt")
case "$link" in *"$DEVKIT/bin/arm-linux-g++"*) ;; *) fail "the devkitGP2X prefix was not found: $link" ;; esac
case "$link" in *" -static"*) ;; *) fail "the program is not linked statically by default: $link" ;; esac
# SDL_image's image libraries from beside SDL's (no .pc files here either).
case "$link" in *"libSDL_image.a"*"libpng16.a"*"libjpeg.a"*"libSDL.a"*) ;;
  *) fail "static SDL_image, libpng, libjpeg and SDL are not on the link line in order: $link" ;; esac
echo "static link line: ok"
# Its compiler makes EABI programs: the card target refuses, saying why,
# before anything is built.
echo "== devkitGP2X-style folder: the card target refuses a stand-in"
if make -C "$WORK/console-static" card > "$WORK/console-static-card.log" 2>&1; then
  bad "the card target packed a stand-in that was not asked for"
elif ! grep -q 'EABI programs, which the GP2X cannot start' "$WORK/console-static-card.log"; then
  tail -5 "$WORK/console-static-card.log"; bad "the card target failed without saying that it refuses a stand-in"
elif ls "$WORK/console-static"/zentora-*.zip > /dev/null 2>&1 || [ -e "$WORK/console-static/zentora" ]; then
  bad "the refused card target built or packed something"
else
  echo "refused: $(grep -o 'card: .*EABI.*cannot start' "$WORK/console-static-card.log" | head -1)"
fi
[ $failed = 0 ] || exit 1
echo "console build check passed"
