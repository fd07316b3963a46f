#!/bin/bash
# The viewer's half-width glyphs are exactly what the generator draws from
# the font package: regenerate them and compare bytes. Skipped where the
# fonts or pcf2bdf are not installed.
# usage: halfwidth_font_test.sh ZENTORA RUNDIR SOURCEDIR
set -u
src=$3
fonts=/usr/share/fonts/X11/misc
for f in mplus_f12r mplus_f12r-euro mplus_f12r-jisx0201; do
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
/usr/bin/python3 "$src/tools/make_halfwidth.py" "$tmp/halfwidth.dat" "$fonts" || { echo "generator failed"; exit 1; }
if ! cmp "$tmp/halfwidth.dat" "$src/data/halfwidth.dat"; then
  echo "data/halfwidth.dat differs from what tools/make_halfwidth.py draws"
  exit 1
fi
# The run folder ships the same glyphs.
cmp "$2/halfwidth.dat" "$src/data/halfwidth.dat" || { echo "run folder holds another halfwidth.dat"; exit 1; }
echo "halfwidth.dat reproduced byte for byte"
