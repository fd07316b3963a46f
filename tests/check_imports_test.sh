#!/bin/bash
# tools/arm/check_imports.sh names the C library functions a program calls
# that the console's C library lacks, for a dynamically linked program (its
# imports) and for a statically linked one, as the card's default build is
# (its own objects, read from the build folder beside it). Small programs
# built here stand in for ZENTORA: one calling only what glibc 2.3.6 has,
# one calling renameat2 too.
# Arguments: ZENTORA RUN_DIR SOURCE_DIR (only the last is used).
set -uo pipefail
SRC=${3:-$(dirname "$0")/..}
CC=${CC:-cc}
command -v "$CC" > /dev/null || { echo "no C compiler"; exit 77; }
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
cat > "$WORK/old.c" <<'C'
#include <stdio.h>
int main(int argc, char** argv) { FILE* f = fopen(argv[0], "rb"); if (f) fclose(f); return argc > 5; }
C
cat > "$WORK/new.c" <<'C'
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
int main(int argc, char** argv) { FILE* f = fopen(argv[0], "rb"); if (f) fclose(f); return renameat2(AT_FDCWD, "a", AT_FDCWD, "b", 0) + argc; }
C
bad=0
# kind (dynamic, static), source, expected status, a word the output holds
while read -r kind prog want word; do
  dir="$WORK/$kind-$prog"
  mkdir -p "$dir/CMakeFiles/$prog.dir"
  "$CC" -c "$WORK/$prog.c" -o "$dir/CMakeFiles/$prog.dir/$prog.c.o" || { echo "cannot compile $prog"; exit 1; }
  flags=""
  [ "$kind" = static ] && flags=-static
  if ! "$CC" $flags "$dir/CMakeFiles/$prog.dir/$prog.c.o" -o "$dir/$prog" 2> "$WORK/link.log"; then
    [ "$kind" = static ] && { echo "no static C library here: $(head -1 "$WORK/link.log")"; exit 77; }
    echo "cannot link $prog"; exit 1
  fi
  out=$(bash "$SRC/tools/arm/check_imports.sh" "$dir/$prog" 2>&1); got=$?
  if [ "$got" != "$want" ] || ! printf '%s\n' "$out" | grep -q -- "$word"; then
    echo "$kind $prog: status $got (wanted $want), output without \"$word\":"; printf '%s\n' "$out"; bad=1
  else
    echo "$kind $prog: status $got, \"$word\""
  fi
done <<'CASES'
dynamic old 0 every one is in glibc 2.3.6
dynamic new 1 renameat2 is not in the console's C library
static old 0 every one is in glibc 2.3.6
static new 1 renameat2 is not in the console's C library
CASES
# A static program whose objects are not beside it cannot be checked: said, not passed.
mkdir "$WORK/alone" && cp "$WORK/static-old/old" "$WORK/alone/old"
out=$(bash "$SRC/tools/arm/check_imports.sh" "$WORK/alone/old" 2>&1); got=$?
if [ "$got" != 1 ] || ! printf '%s\n' "$out" | grep -q 'no objects'; then
  echo "static program alone: status $got: $out"; bad=1
fi
exit $bad
