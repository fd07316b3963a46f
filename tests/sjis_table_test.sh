#!/bin/bash
# The committed code page table is exactly what its generator writes from
# Python's cp932 codec. Skipped without Debian's /usr/bin/python3.
# usage: sjis_table_test.sh ZENTORA RUNDIR SOURCEDIR
set -u
src=$3
if [ ! -x /usr/bin/python3 ]; then
  echo "skipped: /usr/bin/python3 missing"
  exit 77
fi
tmp=$(mktemp -d) || exit 1
trap 'rm -rf "$tmp"' EXIT
/usr/bin/python3 "$src/tools/make_sjis_table.py" "$tmp/sjis_table.h" || { echo "generator failed"; exit 1; }
if ! cmp "$tmp/sjis_table.h" "$src/src/display/sjis_table.h"; then
  echo "src/display/sjis_table.h differs from what tools/make_sjis_table.py writes"
  exit 1
fi
echo "sjis_table.h reproduced byte for byte"
