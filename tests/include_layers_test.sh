#!/bin/bash
# Every include in src/ runs downwards: a folder may include its own headers
# and those of the folders below it, never one above. From the bottom:
# platform, app (shared state), display, launcher, filer, and the programs'
# tops (zentora, viewer), which nothing includes. Within the viewer, no loop.
# Arguments: ZENTORA RUN_DIR SOURCE_DIR (only the last is used).
set -euo pipefail
src=${3:-$(dirname "$0")/..}/src
level() {
  case $1 in
    platform) echo 0 ;; app) echo 1 ;; display) echo 2 ;; launcher) echo 3 ;; filer) echo 4 ;;
    zentora|viewer) echo 5 ;; *) echo "" ;;
  esac
}
bad=0
for dir in "$src"/*/; do
  from=$(basename "$dir")
  lf=$(level "$from")
  if [ -z "$lf" ]; then echo "src/$from: a folder with no place in the layers"; bad=1; continue; fi
  while IFS=: read -r file line inc; do
    to=${inc#*\"}; to=${to%%/*}
    lt=$(level "$to")
    if [ -z "$lt" ]; then echo "${file#$src/}:$line: includes \"$to/...\", no folder of src/"; bad=1; continue; fi
    if [ "$to" != "$from" ] && { [ "$lt" -ge "$lf" ]; }; then
      echo "${file#$src/}:$line: $from includes $to, which is not below it"; bad=1
    fi
  done < <(grep -Hn '^#include "[a-z_]*/' "$dir"* || true)
done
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
