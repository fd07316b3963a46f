#!/bin/bash
# Every include in src/ runs downwards: a folder may include its own headers
# and those of the folders below it, never one above nor one beside it. From
# the bottom: platform, app (shared state), display (with the skins), launch
# (opening a file or starting a program, for both modes), then the two modes
# side by side (filer, launcher: neither knows the other), and the programs'
# tops (zentora, which switches between the modes; viewer), which nothing
# includes.
# Arguments: ZENTORA RUN_DIR SOURCE_DIR (only the last is used).
set -euo pipefail
src=${3:-$(dirname "$0")/..}/src
level() {
  case $1 in
    platform) echo 0 ;; app) echo 1 ;; display) echo 2 ;; launch) echo 3 ;;
    filer|launcher) echo 4 ;; zentora|viewer) echo 5 ;; *) echo "" ;;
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
[ $bad = 0 ] && echo "every include in src/ runs downwards"
exit $bad
