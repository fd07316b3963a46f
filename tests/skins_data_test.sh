#!/bin/bash
# The shipped skins are exactly what tools/make_skins.py draws, and each is a
# palette image (inflated at start at a third of an RGB one's bytes).
# usage: skins_data_test.sh ZENTORA RUNDIR SOURCEDIR
set -u
src=$3
tmp=$(mktemp -d) || exit 1
trap 'rm -rf "$tmp"' EXIT
python3 "$src/tools/make_skins.py" "$tmp" || { echo "generator failed"; exit 1; }
drawn=$(cd "$tmp" && ls) shipped=$(cd "$src/data/skin" && ls)
[ "$drawn" = "$shipped" ] || { echo "data/skin holds $shipped; the generator draws $drawn"; exit 1; }
for f in $drawn; do
  cmp "$tmp/$f" "$src/data/skin/$f" || { echo "data/skin/$f differs from what tools/make_skins.py draws"; exit 1; }
  # IHDR's colour type, byte 25 of the file: 3 for a palette.
  [ "$(od -An -tu1 -j25 -N1 "$tmp/$f" | tr -d ' ')" = 3 ] || { echo "$f is not a palette image"; exit 1; }
done
echo "data/skin reproduced byte for byte: $drawn" | tr '\n' ' '; echo
