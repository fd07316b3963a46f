#!/bin/bash
# How the program starts from a shell: options with no or a bad value, a root
# that is not a folder, arguments it does not know, paths relative to the
# caller's folder, no display, and a missing or damaged glyph atlas.
# usage: start_options_test.sh ZENTORA_BINARY RUN_DIR SOURCE_DIR
set -uo pipefail
BIN=$1 RUN=$2 SRC=$3
T=$(mktemp -d /tmp/zentora-options-XXXXXX)
trap 'rm -rf "$T"' EXIT
mkdir -p "$T/run" "$T/root/mnt/sd" "$T/caller/croot/caller-root-marker"
cp -r "$RUN/." "$T/run/"
rm -f "$T/run/zentora.sav"
: > "$T/afile"
printf -- '-\n' > "$T/pad"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
unset ZENTORA_ROOT ZENTORA_SCALE ZENTORA_TRACE ZENTORA_CALLER_DIR
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
# run NAME [-u VAR] [VAR=VALUE ...] -- ARGS...: starts zentora in the run folder; sets
# status, out, err (stderr) and lines (stderr's line count).
run() {
  local name=$1; shift
  local unsets=() sets=()
  while [ "$1" != -- ]; do
    if [ "$1" = -u ]; then unsets+=(-u "$2"); shift; else sets+=("$1"); fi
    shift
  done
  shift
  (cd "$T/run" && env "${unsets[@]}" ZENTORA_PAD="$T/pad" "${sets[@]}" timeout 60 "$BIN" "$@" < /dev/null > "$T/out" 2> "$T/err")
  status=$?
  err=$(cat "$T/err")
  lines=$(grep -c '' "$T/err")
}

# A missing or bad value is an error with one line saying why; without this
# the program would run on the machine's real "/".
while IFS='|' read -r envs args says; do
  # shellcheck disable=SC2086
  run "$args" $envs -- $args
  [ "$status" -eq 2 ] || fail "[$envs $args] status $status, not 2 ($err)"
  [ "$lines" -eq 1 ] || fail "[$envs $args] $lines lines on stderr, not 1: $err"
  case "$err" in *"$says"*) ;; *) fail "[$envs $args] does not say \"$says\": $err" ;; esac
done <<CASES
|--root|--root
|--root=|--root=
ZENTORA_ROOT=||ZENTORA_ROOT
|--root $T/afile|not a folder
|--root $T/none|No such file
|--scale|--scale
|--scale=|--scale=
|--root $T/root --scale|--scale
|--scale 0 --root $T/root|--scale
CASES

# A scale follows one rule in every form (--scale N, --scale=N,
# ZENTORA_SCALE): decimal digits only, 1 to 8. A blank, a sign or a letter is
# refused as a value out of range is, in one line naming where it came from.
while IFS='|' read -r value good; do
  for form in --scale --scale= ZENTORA_SCALE; do
    case $form in
      --scale) run scale -- --root "$T/root" --scale "$value" ;;
      --scale=) run scale -- --root "$T/root" "--scale=$value" ;;
      ZENTORA_SCALE) run scale "ZENTORA_SCALE=$value" -- --root "$T/root" ;;
    esac
    if [ "$good" = yes ]; then
      [ "$status" -eq 0 ] && [ "$lines" -eq 0 ] || fail "[$form \"$value\"] refused: status $status ($err)"
    else
      [ "$status" -eq 2 ] || fail "[$form \"$value\"] status $status, not 2 ($err)"
      [ "$lines" -eq 1 ] && [[ "$err" == *"$form"* ]] || fail "[$form \"$value\"] not one line naming $form: $err"
    fi
  done
done <<'SCALES'
1|yes
8|yes
08|yes
|no
 2|no
2 |no
+3|no
-1|no
2x|no
0x3|no
0|no
9|no
10|no
99999999999999999999|no
SCALES

# Arguments it does not know are ignored, and named in one line.
run unknown -- --root "$T/root" --frobnicate extra
[ "$status" -eq 0 ] || fail "unknown arguments: status $status ($err)"
[ "$lines" -eq 1 ] && [[ "$err" == *--frobnicate*extra* ]] || fail "unknown arguments not named in one line: $err"

# Relative paths the user gave are taken from ZENTORA_CALLER_DIR (run.sh
# sets it): the pad script, the trace, --root and shot lines.
printf -- '-\nshot shot.bmp\n-\n' > "$T/caller/pad.txt"
run caller ZENTORA_CALLER_DIR="$T/caller" ZENTORA_PAD=pad.txt ZENTORA_TRACE=trace.txt -- --root croot
[ "$status" -eq 0 ] || fail "relative paths: status $status ($err)"
[ -s "$T/caller/shot.bmp" ] || fail "the shot was not written in the caller's folder"
grep -q 'caller-root-marker' "$T/caller/trace.txt" 2>/dev/null || fail "the trace is not in the caller's folder or the root is not its croot"
[ ! -e "$T/run/shot.bmp" ] && [ ! -e "$T/run/trace.txt" ] || fail "files written in the working folder"

# No display and no driver asked for: SDL would draw on the text terminal
# and never end. Refused, in one line.
run nodisplay -u DISPLAY -u SDL_VIDEODRIVER ZENTORA_PAD= -- --root "$T/root"
[ "$status" -eq 1 ] || fail "no display: status $status, not 1 (124: it kept running)"
[ "$lines" -eq 1 ] || fail "no display: $lines lines on stderr: $err"
# Asked for by name, the terminal driver is used (when SDL has it).
run caca -u DISPLAY SDL_VIDEODRIVER=caca -- --root "$T/root"
[ "$status" -eq 0 ] || [[ "$err" == *"No available video device"* ]] || fail "SDL_VIDEODRIVER=caca refused: $status $err"

# The glyph atlas missing, not a PNG, cut short, with a byte of its image
# data changed, or a FIFO (which would never give its bytes: before, start-up
# waited on it for ever): status 1, one line.
head -c 3000 "$RUN/font.dat" > "$T/truncated"
cp "$RUN/font.dat" "$T/changed"
printf '\x55' | dd of="$T/changed" bs=1 seek=80000 conv=notrunc status=none
for kind in missing garbage truncated changed fifo; do
  rm -f "$T/run/font.dat"
  case $kind in
    missing) ;;
    garbage) echo "not a picture" > "$T/run/font.dat" ;;
    truncated) cp "$T/truncated" "$T/run/font.dat" ;;
    changed) cp "$T/changed" "$T/run/font.dat" ;;
    fifo) mkfifo "$T/run/font.dat" ;;
  esac
  run "font $kind" -- --root "$T/root"
  [ "$status" -eq 1 ] || fail "font.dat $kind: status $status"
  [ "$lines" -eq 1 ] && [[ "$err" == *font.dat* ]] || fail "font.dat $kind: not one line naming font.dat: $err"
done
rm -f "$T/run/font.dat"
cp "$RUN/font.dat" "$T/run/font.dat"

# Started with standard output and error closed (as some menus start
# programs): the files it opens must not take their numbers, or its error
# messages would land in them. A shot into a missing folder prints one.
printf -- '-\nshot %s\n-\n' "$T/no/such/folder/s.bmp" > "$T/pad-shot"
rm -f "$T/closed-trace"
(cd "$T/run" && ZENTORA_PAD="$T/pad-shot" ZENTORA_TRACE="$T/closed-trace" timeout 60 "$BIN" --root "$T/root" \
   < /dev/null >&- 2>&-)
status=$?
[ "$status" -eq 0 ] || fail "closed standard output and error: status $status"
if grep -a -q 'zentora:' "$T/closed-trace" 2> /dev/null; then
  fail "closed standard error: a message was written into the trace file"
fi
grep -q $'^exit\t0' "$T/closed-trace" || fail "closed standard output and error: the trace is not whole"

# --help says what happens without a root, and how the language changes.
"$BIN" --help > "$T/help"
grep -q 'real "/"' "$T/help" || fail "--help does not say that without a root the real \"/\" is used"
grep -q 'Japanese; r switches to English' "$T/help" || fail "--help does not say how to get English"

[ "$failures" -eq 0 ] || exit 1
echo "PASS: start options, caller-relative paths, no display, glyph atlas failures"
