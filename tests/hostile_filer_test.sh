#!/bin/bash
# The filer over a hostile tree (see make_hostile_tree.sh): every directory
# entered, both pages, the menu, both languages, in replays of the real
# program. Under the sanitizers any fault ends the run with a non-zero status.
# usage: hostile_filer_test.sh ZENTORA RUNDIR SOURCEDIR
set -u
zentora=$1 rundir=$2 src=$3
tmp=$(mktemp -d) || exit 1
trap 'chmod -R u+rwx "$tmp" 2>/dev/null; rm -rf "$tmp"' EXIT
bash "$src/tests/make_hostile_tree.sh" "$tmp/root" || { echo "could not build the tree"; exit 1; }
mkdir -p "$tmp/run" && cp -r "$rundir/." "$tmp/run/" && rm -f "$tmp/run/zentora.sav"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ZENTORA_ROOT="$tmp/root"
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$src/tests/lsan.supp:print_suppressions=0}
fail=0

play() {  # play NAME SCRIPT: runs one replay, keeps its trace as $tmp/NAME.trace
  printf '%b' "$2" > "$tmp/$1.pad"
  (cd "$tmp/run" && ZENTORA_PAD="$tmp/$1.pad" ZENTORA_TRACE="$tmp/$1.trace" timeout 120 "$zentora" 2> "$tmp/$1.err")
  local st=$?
  if [ $st -ne 0 ] || grep -qE 'Sanitizer|runtime error' "$tmp/$1.err"; then
    echo "FAIL $1: status $st"; head -30 "$tmp/$1.err"; fail=1
  elif [ "$(tail -n 1 "$tmp/$1.trace")" != "$(printf 'exit\t0')" ]; then
    echo "FAIL $1: the replay did not run to its end"; fail=1
  fi
}

# /mnt/sd lists 29 entries and the parent: two pages. Enter (or open) each
# of them, then page, move, open and close the menu, switch the language,
# press B again.
tour='Right\n-\nDown\n-\nDown\n-\nA\n- 2\nDown\n- 2\nUp\n- 2\nR\n- 2\nA\n- 2\nLeft\n- 2\nLeft\n- 2\nUp\n-\nB\n- 2\n'
for i in $(seq 0 29); do
  downs=''
  for _ in $(seq 1 "$i"); do downs="${downs}Down\\n-\\n"; done
  play "entry$i" "-\nStart\n- 2\n${downs}B\n- 2\n${tour}"
done

# Both pages of /mnt/sd: the sizes of a dangling link (0KB) and of the 5 GB
# sparse file, the 127-byte path listed and the 128-byte one not.
play pages '-\nStart\n- 2\nRight\n- 2\n'
t="$tmp/pages.trace"
export LC_ALL=C
grep -aqP '^text\t250\t\d+\t    0KB$' "$t" || { echo "FAIL: no 0KB size shown"; fail=1; }
grep -aqP '^text\t250\t\d+\t  5\.3GB$' "$t" || { echo "FAIL: the 5 GB file does not show 5.3GB"; fail=1; }
grep -aqP "^text\t30\t\d+\te{119}$" "$t" || { echo "FAIL: the 127-byte path is not listed"; fail=1; }
grep -aqP "^text\t30\t\d+\tf{120}$" "$t" && { echo "FAIL: the 128-byte path is listed"; fail=1; }
grep -aqP "^text\t30\t\d+\ta{255}" "$t" && { echo "FAIL: a 255-byte name is listed"; fail=1; }
# Every tour came back to a full page with the cursor drawn.
for f in "$tmp"/entry*.trace; do
  grep -aqP '^text\t10\t24\t' "$f" || { echo "FAIL: $(basename "$f") drew no page"; fail=1; }
done
# Every trace line is one whole event: names with a newline, a tab or a
# backslash go into text and exec lines as \xNN.
awk -F'\t' '!(($1 == "text" && NF == 4) || ($1 == "flip" && NF == 1) || ($1 == "delay" && NF == 2) ||
    ($1 == "skin" && NF == 2) || ($1 == "save" && NF == 4) || ($1 == "shot" && NF == 2) ||
    ($1 == "exit" && NF == 2) || ($1 == "exec" && NF >= 4) ||
    (($1 == "unlink" || $1 == "rmdir" || $1 == "mkdir") && NF == 2) || (($1 == "rename" || $1 == "link") && NF == 3)) {
      print "FAIL: not one whole event in " FILENAME ": " $0; bad = 1 } END { exit bad }' "$tmp"/*.trace || fail=1
grep -aqP '^exec\t[^\t]*/mnt/sd\trun\\x0Ame\.gpe\trun\\x0Ame\.gpe$' "$tmp"/entry*.trace ||
  { echo "FAIL: no exec line with the program name run\\x0Ame.gpe"; fail=1; }
[ $fail -eq 0 ] && echo "hostile tree: 31 replays clean"
exit $fail
