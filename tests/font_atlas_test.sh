#!/bin/bash
# The shipped glyph atlas is exactly what the generator draws from the font
# package: regenerate it and compare bytes. Skipped where the font or
# pcf2bdf is not installed.
# usage: font_atlas_test.sh ZENTORA RUNDIR SOURCEDIR
set -u
src=$3
font=/usr/share/fonts/X11/misc/mplus_j12r.pcf.gz
if ! command -v pcf2bdf >/dev/null || [ ! -r "$font" ] || [ ! -x /usr/bin/python3 ]; then
  echo "skipped: pcf2bdf, $font or /usr/bin/python3 missing"
  exit 77
fi
tmp=$(mktemp -d) || exit 1
trap 'rm -rf "$tmp"' EXIT
/usr/bin/python3 "$src/tools/make_font.py" "$tmp/font.dat" "$font" || { echo "generator failed"; exit 1; }
if ! cmp "$tmp/font.dat" "$src/data/font.dat"; then
  echo "data/font.dat differs from what tools/make_font.py draws"
  exit 1
fi
# The run folder ships the same atlas.
cmp "$2/font.dat" "$src/data/font.dat" || { echo "run folder holds another font.dat"; exit 1; }
echo "font.dat reproduced byte for byte"
