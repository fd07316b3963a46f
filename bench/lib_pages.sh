# The pages the press benchmark counts and the frame test checks, sourced by
# both. make_pages KIND ROOT fills ROOT/mnt/sd (ROOT stands in for the
# console's "/") with 47 entries, three full pages of 16 rows with the parent
# entry:
#   ascii   short ASCII names
#   mixed   Japanese and English names of every-day lengths, some that wrap
#   kanji   names of 36 kanji (108 bytes)
#   long    names of 119 bytes, the longest a slot holds below /mnt/sd/
#   launch  48 programs with 32 x 32 icons in folders below /mnt/sd
#   bare    the same programs without icons
#   many    256 programs with icons, the most the launcher lists
# Only files: a folder's size is the file system's own, and the pictures must
# not depend on it. Sizes vary (sparse files) over the KB and MB formats.
PAGE_KINDS="ascii mixed kanji long"

_size() {  # _size FILE N: a sparse file of N * 70,001 bytes
  truncate -s $(( $2 * 70001 )) "$1"
}

# Writes a 32 x 32 PNG of two colours chosen by $2 (needs only python3).
_icon() {
  python3 - "$1" "$2" <<'PY'
import struct, sys, zlib
path, n = sys.argv[1], int(sys.argv[2])
rows = b"".join(b"\0" + b"".join(bytes(((x * 8 + n * 40) & 255, (y * 8) & 255, (n * 97) & 255)) for x in range(32))
               for y in range(32))
def chunk(t, d):
    return struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d) & 0xFFFFFFFF)
png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 32, 32, 8, 2, 0, 0, 0)) \
    + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b"")
open(path, "wb").write(png)
PY
}

make_pages() {
  local kind=$1 sd=$2/mnt/sd i name
  mkdir -p "$sd"
  case $kind in
    ascii)
      for i in $(seq -w 1 47); do _size "$sd/file$i.txt" $((10#$i)); done ;;
    mixed)
      for i in $(seq 1 14); do _size "$sd/写真 photos $i.jpg" $((i * 3)); done
      for i in $(seq 1 11); do
        _size "$sd/Adventure Quest $i.gpe" "$i"
        : > "$sd/ゲームの記録 第${i}話.txt"
        _size "$sd/a rather long file name that wraps onto the next line number $i.png" $((i * 20))
      done ;;
    kanji)
      local k=(一 二 三 四 五 六 七 八 九 十)
      for i in $(seq 0 46); do
        name="日本語の長い名前を持つ文書ファイル漢字表記試験用資料集第${k[i / 10]}${k[i % 10]}版最終稿案集"
        _size "$sd/$name" "$i"
      done ;;
    long)
      for i in $(seq -w 1 47); do
        name="$i-a-very-long-file-name-that-runs-right-across-the-screen-and-wraps-three-times-before-its-end-abcdefghijklmnopqrstuvwxyz.dat"
        name=${name:0:119}
        _size "$sd/$name" $((10#$i))
      done ;;
    launch|bare|many)
      local count=48
      [ "$kind" = many ] && count=256
      for i in $(seq 1 "$count"); do
        mkdir -p "$sd/games/Adventure Quest $i"
        printf '#!/bin/sh\n' > "$sd/games/Adventure Quest $i/aquest$i.gpe"
        [ "$kind" = bare ] || _icon "$sd/games/Adventure Quest $i/aquest$i.png" "$i"
      done ;;
    *) echo "make_pages: unknown kind $kind" >&2; return 1 ;;
  esac
}
