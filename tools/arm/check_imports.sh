#!/bin/bash
# Lists the C library functions a dynamically linked ZENTORA imports (every
# dynamic symbol bound to a GLIBC_ version) and fails on each one that the
# console's C library does not have.
#   check_imports.sh BINARY [LIST]   (LIST default tests/glibc_2_3_6_functions.txt)
# Prints the imports on one line, then one line per function the console
# lacks. Exit status: 0 all present, 1 some missing or the binary unreadable.
set -u
BIN="$1"
SRC="$(cd "$(dirname "$0")/../.." && pwd)"
LIST="${2:-$SRC/tests/glibc_2_3_6_functions.txt}"
READELF="$(command -v readelf || command -v arm-linux-gnueabi-readelf || true)"
[ -n "$READELF" ] || { echo "imports: no readelf"; exit 1; }

syms=$("$READELF" --dyn-syms -W "$BIN" 2>/dev/null) || { echo "imports: cannot read $BIN"; exit 1; }
# "fopen64@GLIBC_2.4 (3)": the name before the version.
imports=$(printf '%s\n' "$syms" | awk '{ for (i = 8; i <= NF; ++i) if ($i ~ /@@?GLIBC_/) { sub(/@.*/, "", $i); print $i } }' | sort -u)
[ -n "$imports" ] || { echo "imports: $BIN imports nothing from the C library (static?)"; exit 1; }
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
