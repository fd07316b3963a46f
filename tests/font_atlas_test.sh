#!/bin/bash
# The shipped glyphs are exactly what their generators draw from the font
# package: the filer's atlas (font.dat) and the viewer's half-width glyphs
# (halfwidth.dat), each regenerated and compared byte for byte, in data/ and
# in the run folder. Skipped where a font or pcf2bdf is not installed.
# usage: font_atlas_test.sh ZENTORA RUNDIR SOURCEDIR
set -u
src=$3
fonts=/usr/share/fonts/X11/misc
for f in mplus_j12r mplus_f12r mplus_f12r-euro mplus_f12r-jisx0201; do
  if [ ! -r "$fonts/$f.pcf.gz" ]; then
    echo "skipped: $fonts/$f.pcf.gz missing"
    exit 77
  fi
done
if ! command -v pcf2bdf >/dev/null || [ ! -x /usr/bin/python3 ]; then
  echo "skipped: pcf2bdf or /usr/bin/python3 missing"
  exit 77
fi
tmp=$(mktemp -d) || exit 1
trap 'rm -rf "$tmp"' EXIT
status=0
# file, its generator, what the generator reads
while read -r file generator input; do
  if ! /usr/bin/python3 "$src/tools/$generator" "$tmp/$file" "$input"; then
    echo "$generator failed"
    status=1
    continue
  fi
  if ! cmp "$tmp/$file" "$src/data/$file"; then
    echo "data/$file differs from what tools/$generator draws"
    status=1
  fi
  cmp "$2/$file" "$src/data/$file" || { echo "run folder holds another $file"; status=1; }
done <<TABLE
font.dat make_font.py $fonts/mplus_j12r.pcf.gz
halfwidth.dat make_halfwidth.py $fonts
TABLE
[ $status = 0 ] && echo "font.dat and halfwidth.dat reproduced byte for byte"
exit $status
