#!/bin/bash
# Lays out a stand-in for a GP2X toolchain folder as its owners install it,
# around this machine's armel cross compiler:
#   DIR/bin/PREFIXgcc, PREFIXg++     the armel compiler held to what the
#                                    console's GCC 4.1.1 takes: C++98
#                                    (-std=gnu++98), ARMv4T code, no PIE
#   DIR/bin/PREFIX{ar,ranlib,strip,nm,objdump,readelf,ld,as}
#   DIR/bin/sdl-config               the library pack's script (no .pc files)
#   DIR/include/SDL, DIR/lib         SDL 1.2, SDL_image 1.2, libpng, libjpeg and zlib
#                                    from the sysroot
#   DIR/glibc-2.3.6/features.h       code that asks the C library's version
#                                    (__GLIBC_PREREQ) is told 2.3, as on the
#                                    console, so calls guarded by it stay out
# CMake identifies the stand-in as GCC 4.1.1, as it does the real one, so the
# build takes the same paths through CMake (a target asking for C++11 or
# later fails to configure here just as there).
#   standin_toolchain.sh SYSROOT DIR [PREFIX]   (PREFIX default arm-open2x-linux-)
set -eu
ROOTFS="$1"; DIR="$2"; PREFIX="${3:-arm-open2x-linux-}"
TRIPLET=arm-linux-gnueabi
LIBS="$ROOTFS/usr/lib/$TRIPLET"
rm -rf "$DIR"
mkdir -p "$DIR/bin" "$DIR/include" "$DIR/lib" "$DIR/glibc-2.3.6"
cat > "$DIR/glibc-2.3.6/features.h" <<'EOF'
/* The console's C library is glibc 2.3.6: a version test sees that one. The
   declarations stay this machine's, so a call guarded only by whether its
   flag or function is declared is still compiled here. */
#include_next <features.h>
#undef __GLIBC_MINOR__
#define __GLIBC_MINOR__ 3
EOF

wrapper() {  # name real-compiler extra-flags
  cat > "$DIR/bin/$PREFIX$1" <<EOF
#!/bin/sh
# Stand-in for the console toolchain's $1: $2 held to $3.
case " \$* " in
  *CMakeCXXCompilerId.cpp*|*CMakeCCompilerId.c*)
    # CMake learns the version from the compiler's own macros.
    exec $2 $3 -U__GNUC__ -D__GNUC__=4 -U__GNUC_MINOR__ -D__GNUC_MINOR__=1 \\
      -U__GNUC_PATCHLEVEL__ -D__GNUC_PATCHLEVEL__=1 "\$@" ;;
esac
exec $2 $3 "\$@"
EOF
  chmod +x "$DIR/bin/$PREFIX$1"
}
wrapper g++ "$(command -v $TRIPLET-g++)" "-std=gnu++98 -march=armv4t -fno-pie -no-pie -isystem $DIR/glibc-2.3.6"
wrapper gcc "$(command -v $TRIPLET-gcc)" "-march=armv4t -fno-pie -no-pie -isystem $DIR/glibc-2.3.6"
for tool in ar ranlib strip nm objdump readelf ld as; do
  ln -s "$(command -v $TRIPLET-$tool)" "$DIR/bin/$PREFIX$tool"
done

# The library pack: headers and libraries where open2x's pack puts them.
ln -s "$ROOTFS/usr/include/SDL" "$DIR/include/SDL"
for header in zlib.h zconf.h; do
  ln -s "$ROOTFS/usr/include/$header" "$DIR/include/$header"
done
for lib in "$LIBS"/libSDL*; do
  ln -s "$lib" "$DIR/lib/"
done
# zlib as the pack holds it: Debian's libz.so is a link to /lib of an armel
# root, so the pack's points at the shared library itself.
ln -s "$(readlink -f "$ROOTFS/lib/$TRIPLET/libz.so.1")" "$DIR/lib/libz.so"
ln -s "$LIBS/libz.a" "$DIR/lib/libz.a"
# libpng and libjpeg likewise: the headers at the top of include/, shared
# and static libraries in lib/.
for header in png.h pngconf.h pnglibconf.h jpeglib.h jmorecfg.h jerror.h; do
  ln -s "$(readlink -f "$ROOTFS/usr/include/$header")" "$DIR/include/$header"
done
ln -s "$ROOTFS/usr/include/$TRIPLET/jconfig.h" "$DIR/include/jconfig.h"
for lib in png16 jpeg; do
  ln -s "$(readlink -f "$LIBS/lib$lib.so")" "$DIR/lib/lib$lib.so"
  ln -s "$LIBS/lib$lib.a" "$DIR/lib/lib$lib.a"
done
cat > "$DIR/bin/sdl-config" <<EOF
#!/bin/sh
# The library pack's sdl-config, as SDL 1.2 installs it.
prefix=$DIR
for arg; do
  case "\$arg" in
    --prefix) echo "\$prefix" ;;
    --version) echo 1.2.15 ;;
    --cflags) echo "-I\$prefix/include/SDL -D_GNU_SOURCE=1 -D_REENTRANT" ;;
    --libs) echo "-L\$prefix/lib -lSDL -lpthread" ;;
    --static-libs) echo "-L\$prefix/lib -lSDL -lpthread -lm -ldl" ;;
    *) echo "usage: sdl-config [--prefix] [--version] [--cflags] [--libs] [--static-libs]" >&2; exit 1 ;;
  esac
done
EOF
chmod +x "$DIR/bin/sdl-config"
