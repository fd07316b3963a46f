#!/bin/bash
# test.sh's list of skipped tests: every test that did not run is named with
# the reason it printed (GoogleTest's skip message, a shell test's own line),
# and one that gave none says so; tests that ran are not listed.
# usage: skipped_tests_test.sh ZENTORA_BINARY RUN_DIR SOURCE_DIR
set -uo pipefail
SRC=$3
T=$(mktemp -d /tmp/zentora-skips-XXXXXX)
trap 'rm -rf "$T"' EXIT
cat > "$T/results.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<testsuite name="(empty)" tests="6" failures="0" disabled="0" skipped="4">
	<testcase name="Paste.Ran" classname="Paste.Ran" time="0.1" status="run">
		<system-out>[ RUN      ] Paste.Ran
[       OK ] Paste.Ran (1 ms)
</system-out>
	</testcase>
	<testcase name="Full.OnTmpfs" classname="Full.OnTmpfs" time="0.1" status="notrun">
		<skipped message="SKIP_REGULAR_EXPRESSION_MATCHED"/>
		<system-out>[ RUN      ] Full.OnTmpfs
../../tests/full_test.cpp:12: Skipped
mounting a tmpfs needs root
(EPERM)
[  SKIPPED ] Full.OnTmpfs (0 ms)
[  SKIPPED ] 1 test, listed below:
[  SKIPPED ] Full.OnTmpfs
</system-out>
	</testcase>
	<testcase name="Silent.Skip" classname="Silent.Skip" time="0.1" status="notrun">
		<skipped message="SKIP_REGULAR_EXPRESSION_MATCHED"/>
		<system-out>[ RUN      ] Silent.Skip
../../tests/silent_test.cpp:3: Skipped

[  SKIPPED ] Silent.Skip (0 ms)
</system-out>
	</testcase>
	<testcase name="arm_test" classname="arm_test" time="0.0" status="notrun">
		<skipped message="SKIP_RETURN_CODE=77"/>
		<system-out>building the sysroot
ARM run skipped: no qemu-arm
</system-out>
	</testcase>
	<testcase name="ConsoleStorage.FileTooLargeForFatIsRefusedBeforeCopying" classname="ConsoleStorage.FileTooLargeForFatIsRefusedBeforeCopying" time="0.1" status="notrun">
		<skipped message="SKIP_REGULAR_EXPRESSION_MATCHED"/>
		<system-out>[ RUN      ] ConsoleStorage.FileTooLargeForFatIsRefusedBeforeCopying
../../tests/console_storage_test.cpp:117: Skipped
only the console's card is FAT
[  SKIPPED ] ConsoleStorage.FileTooLargeForFatIsRefusedBeforeCopying (0 ms)
</system-out>
	</testcase>
	<testcase name="soak_test" classname="soak_test" time="1.0" status="fail">
		<failure message="Failed"/>
		<system-out>FAIL: soak
</system-out>
	</testcase>
</testsuite>
XML
listed="== 4 test(s) skipped:
  Full.OnTmpfs: mounting a tmpfs needs root (EPERM)
  Silent.Skip: no reason given (SKIP_REGULAR_EXPRESSION_MATCHED)
  arm_test: ARM run skipped: no qemu-arm
  ConsoleStorage.FileTooLargeForFatIsRefusedBeforeCopying: only the console's card is FAT"
# As a developer's machine runs it: listed, never a failure. As CI runs it
# (--strict): a failure, naming every skip but the allowed one.
while IFS='|' read -r option want more; do
  # shellcheck disable=SC2086
  /usr/bin/python3 "$SRC/tools/skipped_tests.py" $option "$T/results.xml" > "$T/out"
  status=$?
  expected=$listed${more:+$'\n'$(printf '%b' "$more")}
  if [ "$status" -ne "$want" ] || [ "$(cat "$T/out")" != "$expected" ]; then
    echo "FAIL [$option]: status $status, printed:"; cat "$T/out"; echo "expected (status $want):"; echo "$expected"; exit 1
  fi
done <<'CASES'
|0|
--strict|1|== 3 of them may not skip here (tools/skipped_tests.py, ALLOWED):\n  Full.OnTmpfs\n  Silent.Skip\n  arm_test
CASES
# Only allowed skips: CI passes.
sed -i '/<testcase name="Full.OnTmpfs"/,/<\/testcase>/d; /<testcase name="Silent.Skip"/,/<\/testcase>/d; /<testcase name="arm_test"/,/<\/testcase>/d' "$T/results.xml"
/usr/bin/python3 "$SRC/tools/skipped_tests.py" --strict "$T/results.xml" > "$T/out" || { echo "FAIL: an allowed skip failed CI:"; cat "$T/out"; exit 1; }
echo "PASS: skipped tests listed with their reasons; under --strict only the allowed ones pass"
