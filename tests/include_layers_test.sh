#!/bin/bash
# Every include in src/ runs downwards: a folder may include its own headers
# and those of the folders below it, never one above nor one beside it. From
# the bottom: platform, app (shared state), display/png (reading PNG files,
# knowing nothing of drawing), display (with the skins), launch (opening a
# file or starting a program, for both modes), then the two modes side by
# side (filer, launcher: neither knows the other), and the programs' tops
# (zentora, which switches between the modes; viewer), which nothing
# includes. A folder inside another is a floor of its own: display/ may
# include display/png/, not the reverse. Within the viewer, no loop.
# Arguments: ZENTORA RUN_DIR SOURCE_DIR (only the last is used).
set -euo pipefail
src=${3:-$(dirname "$0")/..}/src
level() {
  case $1 in
    platform) echo 0 ;; app) echo 1 ;; display/png) echo 2 ;; display) echo 3 ;;
    launch) echo 4 ;; filer|launcher) echo 5 ;; zentora|viewer) echo 6 ;; *) echo "" ;;
  esac
}
# The floor a header belongs to: its folder below src/.
floor() {
  local d=${1%/*}
  [ "$d" = "$1" ] && d=""
  echo "$d"
}
bad=0
while IFS= read -r dir; do
  from=${dir#$src/}
  lf=$(level "$from")
  if [ -z "$lf" ]; then echo "src/$from: a folder with no place in the layers"; bad=1; continue; fi
  files=$(find "$dir" -maxdepth 1 -type f \( -name '*.cpp' -o -name '*.h' \))
  [ -n "$files" ] || continue
  while IFS=: read -r file line inc; do
    path=${inc#*\"}; path=${path%%\"*}
    to=$(floor "$path")
    lt=$(level "$to")
    if [ -z "$lt" ]; then echo "${file#$src/}:$line: includes \"$path\", no floor of src/"; bad=1; continue; fi
    if [ "$to" != "$from" ] && [ "$lt" -ge "$lf" ]; then
      echo "${file#$src/}:$line: $from includes $to, which is not below it"; bad=1
    fi
  done < <(grep -Hn '^#include "[a-z_/]*/[a-z_0-9]*\.h"' $files || true)
done < <(find "$src" -mindepth 1 -type d | sort)
# Within the viewer the files (a .h and its .cpp are one) include each other
# without a loop, so each can be understood and tested from those below it.
for dir in "$src"/viewer/; do
  from=$(basename "$dir")
  pairs=$(grep -Ho "^#include \"$from/[a-z_0-9]*" "$dir"* 2> /dev/null | while IFS=: read -r file inc; do
    a=$(basename "${file%.*}"); b=${inc##*/}
    [ "$a" != "$b" ] && echo "$a $b"
  done || true)
  if [ -n "$pairs" ] && ! echo "$pairs" | tsort > /dev/null 2> "${TMPDIR:-/tmp}/include-loop.$$"; then
    echo "src/$from: files include each other in a loop: $(grep -o '[a-z_0-9]*$' "${TMPDIR:-/tmp}/include-loop.$$" | tr '\n' ' ')"
    bad=1
  fi
  rm -f "${TMPDIR:-/tmp}/include-loop.$$"
done
[ $bad = 0 ] && echo "every include in src/ runs downwards, without loops"
exit $bad
