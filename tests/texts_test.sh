#!/bin/bash
# The committed Shift-JIS texts are exactly what tools/make_texts.py writes
# from src/display/texts.txt. Skipped without Debian's /usr/bin/python3.
# usage: texts_test.sh ZENTORA RUNDIR SOURCEDIR
set -u
src=$3
if [ ! -x /usr/bin/python3 ]; then
  echo "skipped: /usr/bin/python3 missing"
  exit 77
fi
tmp=$(mktemp -d) || exit 1
trap 'rm -rf "$tmp"' EXIT
/usr/bin/python3 "$src/tools/make_texts.py" "$src/src/display/texts.txt" "$tmp/texts.h" "$tmp/texts.cpp" ||
  { echo "generator failed"; exit 1; }
status=0
for f in texts.h texts.cpp; do
  cmp "$tmp/$f" "$src/src/display/$f" || { echo "src/display/$f differs from what tools/make_texts.py writes"; status=1; }
done
# A text that does not fit its record must stop the generator, not be cut.
printf 'Short 4 "%s"\n' "長すぎる" > "$tmp/bad.txt"
if /usr/bin/python3 "$src/tools/make_texts.py" "$tmp/bad.txt" "$tmp/b.h" "$tmp/b.cpp" 2> /dev/null; then
  echo "a text longer than its record was accepted"; status=1
fi
[ $status = 0 ] && echo "texts reproduced byte for byte"
exit $status
