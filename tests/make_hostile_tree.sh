#!/bin/bash
# Builds a console tree that is hard on the filer, below ROOT/mnt/sd:
# Japanese names, invalid UTF-8, control bytes (newline, tab), backslashes,
# 255-byte names, dangling and looping links, an unreadable folder, a 5 GB
# sparse file, a FIFO, and big/ with 70 folders and 600 files (more than one
# listing holds).
# usage: tests/make_hostile_tree.sh ROOT
set -euo pipefail
root=${1:?usage: make_hostile_tree.sh ROOT}
sd="$root/mnt/sd"
mkdir -p "$sd"
cd "$sd"

# Japanese, in folders and files, and a name of 85 three-byte characters (255 bytes).
mkdir -p "日本語フォルダ" "ゲーム"
printf 'x' > "日本語フォルダ/ファイル.bin"
printf 'x' > "名前.dat"
printf 'x' > "半角ｶﾀｶﾅ.dat"
printf 'x' > "$(printf '漢%.0s' $(seq 85))"

# Invalid UTF-8: a lone continuation byte, a cut sequence, bytes that never occur.
printf 'x' > "$(printf 'bad\x80only')"
printf 'x' > "$(printf 'cut\xe3\x81')"
printf 'x' > "$(printf '\xff\xfe\xfd')"
printf 'x' > "$(printf 'over\xc0\xaflong')"
mkdir -p "$(printf 'dir\xc3(')"

# Control bytes, including a tab, a newline and an escape sequence.
printf 'x' > "$(printf 'ctl\x01\x02\x1f')"
printf 'x' > "$(printf 'tab\tname')"
printf 'x' > "new
line"
printf 'x' > "$(printf 'esc\x1b[31mred')"
printf 'x' > "$(printf 'del\x7f')"
# A backslash that looks like an escape, and a program whose start fails
# (not executable) but whose name still goes into an exec trace line.
printf 'x' > 'back\slash\x41'
printf 'x' > "run
me.gpe"

# 255-byte names (too long for a listing slot anywhere), and names right at
# the edge of the 127-byte path limit below /mnt/sd/ (8 bytes).
long255=$(printf 'a%.0s' $(seq 255))
printf 'x' > "$long255"
mkdir -p "$(printf 'd%.0s' $(seq 255))"
printf 'x' > "$(printf 'e%.0s' $(seq 119))"
printf 'x' > "$(printf 'f%.0s' $(seq 120))"

# Links: dangling, looping, to a folder, to a file.
ln -sfn /nowhere/at/all dangling
ln -sfn missing/dir danglingdir
ln -sfn loop loop
ln -sfn "日本語フォルダ" tofolder
ln -sfn "名前.dat" tofile

# An unreadable folder (root can still read it).
mkdir -p locked/inner
printf 'x' > locked/secret
chmod 000 locked

# Odd kinds and sizes.
[ -p fifo ] || mkfifo fifo
truncate -s 5G huge.bin
: > empty.bin

# More than the 64 folders and 512 files that one listing holds.
mkdir -p big
cd big
for i in $(seq 0 69); do mkdir -p "folder$i"; done
for i in $(seq 0 599); do : > "file$i"; done
