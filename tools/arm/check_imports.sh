#!/bin/bash
# Lists the C library functions ZENTORA calls and fails on each one that the
# console's C library does not have.
#   check_imports.sh BINARY [LIST]   (LIST default tests/glibc_2_3_6_functions.txt)
# A dynamically linked BINARY: every dynamic symbol bound to a GLIBC_
# version. A statically linked one (the card's default build) imports
# nothing, as the C library is inside it: then ZENTORA's own code is read
# instead, from the build folder BINARY lies in (the objects CMake made for
# it, CMakeFiles/NAME.dir, and the build's libraries of ZENTORA's code,
# libzentora_*.a): every function they call that neither they nor the
# libraries ZENTORA names (SDL, SDL_image, libpng, libjpeg, zlib) nor the
# compiler's run time define is taken for the C library's. With --objects the
# objects are read even for a dynamic BINARY.
# Prints the imports on one line, then one line per function the console
# lacks. Exit status: 0 all present, 1 some missing or the binary unreadable.
set -u
objects=0
if [ "${1:-}" = --objects ]; then objects=1; shift; fi
BIN="$1"
SRC="$(cd "$(dirname "$0")/../.." && pwd)"
LIST="${2:-$SRC/tests/glibc_2_3_6_functions.txt}"
READELF="$(command -v readelf || command -v arm-linux-gnueabi-readelf || true)"
[ -n "$READELF" ] || { echo "imports: no readelf"; exit 1; }

syms=$("$READELF" --dyn-syms -W "$BIN" 2>/dev/null) || { echo "imports: cannot read $BIN"; exit 1; }
# "fopen64@GLIBC_2.4 (3)": the name before the version.
imports=$(printf '%s\n' "$syms" | awk '{ for (i = 8; i <= NF; ++i) if ($i ~ /@@?GLIBC_/) { sub(/@.*/, "", $i); print $i } }' | sort -u)
if [ -z "$imports" ] || [ $objects = 1 ]; then
  if [ $objects = 0 ] && "$READELF" -d "$BIN" 2>/dev/null | grep -q NEEDED; then
    echo "imports: $BIN imports nothing from the C library"; exit 1
  fi
  dir=$(dirname "$BIN"); name=$(basename "$BIN")
  mapfile -t own < <({ find "$dir/CMakeFiles/$name.dir" -name '*.o' 2>/dev/null; ls "$dir"/libzentora_*.a 2>/dev/null; } | sort)
  [ ${#own[@]} -gt 0 ] || { echo "imports: $BIN is static and no objects of it lie in $dir/CMakeFiles/$name.dir"; exit 1; }
  # Global and weak symbols of every object: "U name" or "D name".
  table=$("$READELF" -s -W "${own[@]}" 2>/dev/null |
          awk '$5 == "GLOBAL" || $5 == "WEAK" { if ($8 == "") next; sub(/@.*/, "", $8); print ($7 == "UND" ? "U " : "D ") $8 }' | sort -u)
  defined=$(printf '%s\n' "$table" | sed -n 's/^D //p')
  imports=$(printf '%s\n' "$table" | sed -n 's/^U //p' | grep -vxF -f <(printf '%s\n' "$defined") |
            grep -v -E '^(SDL_|IMG_|png_|jpeg_|_Z|__cxa_|__gxx_personality|_Unwind_|__aeabi_|__gnu_|_GLOBAL_OFFSET_TABLE_$|__dso_handle$|__dynamic_cast$)' |
            grep -v -E '^(inflate|deflate|crc32|adler32|zlibVersion$|zError$|uncompress|compress|get_crc_table$)' |
            grep -v -E '^__[a-z]+[0-9]$' | sort -u)
  echo "ZENTORA's own code ($((${#own[@]})) objects and libraries), statically linked or as asked:"
fi
[ -n "$imports" ] || { echo "imports: $BIN imports nothing from the C library"; exit 1; }
known=$(grep -v '^#' "$LIST" | tr -s ' \t' '\n\n' | grep -v '^$' | sort -u)

echo "imports ($(printf '%s\n' "$imports" | wc -l)): $(printf '%s\n' "$imports" | tr '\n' ' ')"
missing=0
for name in $imports; do
  case "$name" in
    # The ARM EABI's run-time helpers (memory moves, division) that this
    # machine's compiler may call; the console's old-ABI GCC never does.
    __aeabi_*) continue ;;
    # Newer headers name fcntl so when file offsets are 64-bit; the
    # console's headers call fcntl itself.
    fcntl64) name=fcntl ;;
  esac
  if ! printf '%s\n' "$known" | grep -qxF "$name"; then
    echo "imports: $name is not in the console's C library (glibc 2.3.6)"
    missing=1
  fi
done
[ $missing = 0 ] && echo "imports: every one is in glibc 2.3.6"
exit $missing
