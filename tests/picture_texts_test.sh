#!/bin/bash
# The picture view's committed Shift-JIS texts are exactly what
# tools/make_texts.py writes from src/viewer/picture_texts.txt. Skipped
# without /usr/bin/python3.
# usage: picture_texts_test.sh ZENTORA RUNDIR SOURCEDIR
set -u
src=$3
if [ ! -x /usr/bin/python3 ]; then
  echo "skipped: /usr/bin/python3 missing"
  exit 77
fi
tmp=$(mktemp -d) || exit 1
trap 'rm -rf "$tmp"' EXIT
/usr/bin/python3 "$src/tools/make_texts.py" "$src/src/viewer/picture_texts.txt" "$tmp/picture_texts.h" \
  "$tmp/picture_texts.cpp" picturetexts || { echo "generator failed"; exit 1; }
status=0
for f in picture_texts.h picture_texts.cpp; do
  cmp "$tmp/$f" "$src/src/viewer/$f" || { echo "src/viewer/$f differs from what tools/make_texts.py writes"; status=1; }
done
[ $status = 0 ] && echo "picture texts reproduced byte for byte"
exit $status
