#!/bin/bash
# A replay presses buttons that nobody watches: without a storage root it
# would copy, move and delete in this machine's real "/". Every flavour (the
# desktop program, the console flavour, the viewer) refuses a replay without
# ZENTORA_ROOT, or with "/" as root, in one line naming ZENTORA_ROOT, before
# it opens anything: no trace, no settings file.
#
# The script holds one pass that presses nothing, so a missing refusal can
# only read "/".
# usage: replay_root_test.sh ZENTORA_BINARY RUN_DIR SOURCE_DIR
set -uo pipefail
BIN=$1 RUN=$2
CONSOLE="$(dirname "$RUN")/zentora_console"
VIEWER="$RUN/${ZENTORA_VIEWER_FILE:-view.elf}"
T=$(mktemp -d /tmp/zentora-replay-root-XXXXXX)
trap 'rm -rf "$T"' EXIT
mkdir -p "$T/root/mnt/sd"
printf -- "-\n" > "$T/pad"
printf 'x\n' > "$T/root/mnt/sd/note.txt"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
unset ZENTORA_ROOT ZENTORA_TRACE ZENTORA_PAD_NEXT ZENTORA_TRACE_NEXT ZENTORA_PROGRAM ZENTORA_CALLER_DIR ZENTORA_SCALE
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# check NAME WANT PROGRAM [VAR=VALUE ...] -- ARGS...: one replay from a fresh
# copy of the run folder; WANT is "refused" or "runs".
check() {
  local name=$1 want=$2 prog=$3; shift 3
  local sets=()
  while [ "$1" != -- ]; do sets+=("$1"); shift; done
  shift
  rm -rf "$T/run" "$T/trace"
  cp -r "$RUN" "$T/run"
  rm -f "$T/run/zentora.sav"
  (cd "$T/run" && env ZENTORA_PAD="$T/pad" ZENTORA_TRACE="$T/trace" "${sets[@]}" timeout 60 "$prog" "$@" \
     < /dev/null > "$T/out" 2> "$T/err")
  local status=$? err lines
  err=$(cat "$T/err")
  lines=$(grep -c '' "$T/err")
  if [ "$want" = refused ]; then
    [ "$status" -eq 2 ] || fail "$name: status $status, not 2 ($err)"
    [ "$lines" -eq 1 ] && [[ "$err" == *ZENTORA_ROOT* ]] || fail "$name: not one line naming ZENTORA_ROOT: $err"
    [ ! -e "$T/trace" ] || fail "$name: the trace was opened before the refusal"
    [ ! -e "$T/run/zentora.sav" ] || fail "$name: the settings were written before the refusal"
  else
    [ "$status" -eq 0 ] || fail "$name: status $status ($err)"
    grep -q '^flip' "$T/trace" 2> /dev/null || fail "$name: did not run (no frame in the trace)"
  fi
}

check "desktop, no root" refused "$BIN" --
check "desktop, ZENTORA_ROOT=/" refused "$BIN" ZENTORA_ROOT=/ --
check "desktop, --root /" refused "$BIN" -- --root /
check "desktop, --root" runs "$BIN" -- --root "$T/root"
check "desktop, ZENTORA_ROOT" runs "$BIN" ZENTORA_ROOT="$T/root" --
check "viewer, no root" refused "$VIEWER" -- "$T/root/mnt/sd/note.txt"
check "viewer, started by ZENTORA without a root" refused "$VIEWER" ZENTORA_PROGRAM="$BIN" \
  ZENTORA_PAD_NEXT="$T/pad" -- "$T/root/mnt/sd/note.txt"
check "viewer, ZENTORA_ROOT" runs "$VIEWER" ZENTORA_ROOT="$T/root" -- "$T/root/mnt/sd/note.txt"
if [ -x "$CONSOLE" ]; then
  # The console flavour takes no arguments: --root does not count.
  check "console flavour, no root" refused "$CONSOLE" --
  check "console flavour, --root given" refused "$CONSOLE" -- --root "$T/root"
  check "console flavour, ZENTORA_ROOT" runs "$CONSOLE" ZENTORA_ROOT="$T/root" --
else
  echo "console flavour not built ($CONSOLE): its cases left out"
fi

[ "$failures" -eq 0 ] || exit 1
echo "PASS: a replay without a storage root is refused in every flavour"
