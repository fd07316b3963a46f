#!/bin/bash
# run.sh as a new user meets it, with cmake, dpkg-query and apt-get stubbed
# (nothing is built or installed): the hint it prints works from any folder,
# it says no word of a window when there is none, it wants only what building
# and running need, and the demo console's menu does not go round when
# ZENTORA cannot start headless.
# usage: run_sh_test.sh ZENTORA_BINARY RUN_DIR SOURCE_DIR
set -uo pipefail
BIN=$1 RUN=$2 SRC=$3
T=$(mktemp -d /tmp/zentora-runsh-XXXXXX)
trap 'rm -rf "$T"' EXIT
mkdir -p "$T/stub" "$T/build" "$T/caller"
cat > "$T/stub/cmake" <<'STUB'
#!/bin/sh
exit 0
STUB
cat > "$T/stub/dpkg-query" <<STUB
#!/bin/sh
for a; do :; done
echo "\$a" >> "$T/queried"
[ -n "\${STUB_MISSING:-}" ] || printf 'install ok installed'
STUB
cat > "$T/stub/apt-get" <<STUB
#!/bin/sh
echo "\$*" >> "$T/apt"
STUB
printf '#!/bin/sh\nexec "$@"\n' > "$T/stub/sudo"
chmod +x "$T/stub/"*
# The program as run.sh and the demo's menu start it: each start's arguments
# are noted, one line each.
cat > "$T/build/zentora" <<STUB
#!/bin/sh
echo "\$*" >> "$T/starts"
exec "$BIN" "\$@"
STUB
chmod +x "$T/build/zentora"
cp -r "$RUN" "$T/build/run"
rm -f "$T/build/run/zentora.sav"
export PATH="$T/stub:$PATH" ZENTORA_RUN_BUILD="$T/build" SDL_AUDIODRIVER=dummy
unset DISPLAY ZENTORA_ROOT ZENTORA_PAD ZENTORA_TRACE ZENTORA_CALLER_DIR ZENTORA_PAD_NEXT ZENTORA_SCALE
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# The hint run.sh prints, typed in another folder, with a shot line.
printf -- '-\nStart\n-\nshot shot.bmp\n-\n' > "$T/caller/script.txt"
(cd "$T/caller" && SDL_VIDEODRIVER=dummy ZENTORA_PAD=script.txt ZENTORA_TRACE=trace.txt \
  timeout 120 bash "$SRC/run.sh" > "$T/out" 2>&1)
status=$?
[ "$status" -eq 0 ] || fail "SDL_VIDEODRIVER=dummy ZENTORA_PAD=script.txt ./run.sh: status $status: $(tail -5 "$T/out")"
[ -s "$T/caller/shot.bmp" ] || fail "the shot line did not write shot.bmp in the caller's folder"
grep -q $'^text\t.*/mnt/sd' "$T/caller/trace.txt" 2>/dev/null || fail "no trace of the demo console in the caller's folder"
if grep -qi -e 'window' -e 'F1' "$T/out"; then fail "headless, run.sh speaks of a window or F1: $(grep -i -e window -e F1 "$T/out")"; fi

# A program run from the demo returns through its system menu, which starts
# ZENTORA again with the arguments run.sh was given: --scale 3 stays 3.
printf -- '-\nSelect\n-\n-\nB\n-\n' > "$T/caller/run-program.txt"
printf -- '-\n' > "$T/caller/after.txt"
rm -f "$T/starts"
(cd "$T/caller" && SDL_VIDEODRIVER=dummy ZENTORA_PAD=run-program.txt ZENTORA_PAD_NEXT=$T/caller/after.txt \
  timeout 120 bash "$SRC/run.sh" --scale 3 > "$T/out" 2>&1)
status=$?
[ "$status" -eq 0 ] || fail "./run.sh --scale 3 with a program run: status $status: $(tail -5 "$T/out")"
grep -q '^== .* is running' "$T/out" || fail "no demo program ran: $(tail -5 "$T/out")"
starts=$(grep -c '' "$T/starts" 2>/dev/null)
[ "$starts" = 2 ] || fail "ZENTORA was started $starts times, not twice (run.sh, then the menu)"
while IFS= read -r line; do
  # The last --scale given wins.
  last=$(echo "$line" | grep -o -- '--scale [^ ]*' | tail -1)
  [ "$last" = "--scale 3" ] || fail "a start with ${last:-no scale}, not --scale 3: $line"
done < "$T/starts"

# Only what building and running need is looked for.
for p in valgrind qemu-user clang g++-arm-linux-gnueabi xvfb libgtest-dev; do
  grep -qx "$p" "$T/queried" && fail "run.sh wants the test package $p"
done
[ ! -e "$T/apt" ] || fail "run.sh ran apt-get with everything installed: $(cat "$T/apt")"
# The test tool chain is installed by test.sh (install_packages tests).
(cd "$SRC" && . tools/setup_machine.sh && STUB_MISSING=1 install_packages > /dev/null \
  && STUB_MISSING=1 install_packages tests > /dev/null)
run_list=$(grep -- install "$T/apt" | sed -n 1p)
test_list=$(grep -- install "$T/apt" | sed -n 2p)
[[ " $run_list " == *" libsdl1.2-dev "* && " $run_list " != *" valgrind "* ]] || fail "run list: $run_list"
[[ " $test_list " == *" libsdl1.2-dev "* && " $test_list " == *" qemu-user "* && " $test_list " == *" valgrind "* ]] \
  || fail "test list: $test_list"

# ZENTORA cannot start (its glyph atlas is damaged): the demo console's menu
# must not start it again, with or without a pad script.
echo "not a picture" > "$T/build/run/font.dat"
for pad in script.txt ""; do
  (cd "$T/caller" && SDL_VIDEODRIVER=dummy ZENTORA_PAD=$pad timeout 60 bash "$SRC/run.sh" > "$T/out" 2>&1)
  status=$?
  starts=$(grep -c 'glyph atlas' "$T/out")
  [ "$status" -ne 0 ] && [ "$status" -ne 124 ] || fail "[pad '$pad'] a failed start ended with status $status"
  [ "$starts" -eq 1 ] || fail "[pad '$pad'] ZENTORA was started $starts times: $(tail -5 "$T/out")"
done

[ "$failures" -eq 0 ] || exit 1
echo "PASS: run.sh from another folder, headless, run packages only; the demo menu stops after a failed start"
