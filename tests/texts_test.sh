#!/bin/bash
# Every program's committed Shift-JIS texts are exactly what
# tools/make_texts.py writes from their UTF-8 source, and a text that does not
# fit its record stops the generator. Skipped without Debian's /usr/bin/python3.
# usage: texts_test.sh ZENTORA RUNDIR SOURCEDIR
set -u
src=$3
if [ ! -x /usr/bin/python3 ]; then
  echo "skipped: /usr/bin/python3 missing"
  exit 77
fi
tmp=$(mktemp -d) || exit 1
trap 'rm -rf "$tmp"' EXIT
status=0
# folder under src/, the texts' base name, their namespace
while read -r dir base space; do
  mkdir -p "$tmp/$dir"
  /usr/bin/python3 "$src/tools/make_texts.py" "$src/src/$dir/$base.txt" "$tmp/$dir/$base.h" \
    "$tmp/$dir/$base.cpp" "$space" || { echo "generator failed on src/$dir/$base.txt"; status=1; continue; }
  for f in "$base.h" "$base.cpp"; do
    cmp "$tmp/$dir/$f" "$src/src/$dir/$f" ||
      { echo "src/$dir/$f differs from what tools/make_texts.py writes"; status=1; }
  done
done <<'TABLE'
display texts texts
viewer view_texts viewtexts
viewer picture_texts picturetexts
TABLE
# A text that does not fit its record must stop the generator, not be cut.
printf 'Short 4 "%s"\n' "長すぎる" > "$tmp/bad.txt"
if /usr/bin/python3 "$src/tools/make_texts.py" "$tmp/bad.txt" "$tmp/b.h" "$tmp/b.cpp" 2> /dev/null; then
  echo "a text longer than its record was accepted"; status=1
fi
[ $status = 0 ] && echo "texts of ZENTORA and the viewer reproduced byte for byte"
exit $status
