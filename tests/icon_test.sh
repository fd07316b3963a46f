#!/bin/bash
# The shipped icon is exactly what tools/make_icon.py draws.
# usage: icon_test.sh ZENTORA RUNDIR SOURCEDIR
set -u
src=$3
tmp=$(mktemp -d) || exit 1
trap 'rm -rf "$tmp"' EXIT
python3 "$src/tools/make_icon.py" "$tmp/zentora.png" || { echo "generator failed"; exit 1; }
cmp "$tmp/zentora.png" "$src/data/zentora.png" || { echo "data/zentora.png differs from what tools/make_icon.py draws"; exit 1; }
echo "zentora.png reproduced byte for byte"
