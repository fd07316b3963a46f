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
<testsuite name="(empty)" tests="5" failures="0" disabled="0" skipped="3">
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
	<testcase name="soak_test" classname="soak_test" time="1.0" status="fail">
		<failure message="Failed"/>
		<system-out>FAIL: soak
</system-out>
	</testcase>
</testsuite>
XML
/usr/bin/python3 "$SRC/tools/skipped_tests.py" "$T/results.xml" > "$T/out"
status=$?
expected="== 3 test(s) skipped:
  Full.OnTmpfs: mounting a tmpfs needs root (EPERM)
  Silent.Skip: no reason given (SKIP_REGULAR_EXPRESSION_MATCHED)
  arm_test: ARM run skipped: no qemu-arm"
if [ "$status" -ne 0 ] || [ "$(cat "$T/out")" != "$expected" ]; then
  echo "FAIL: status $status, printed:"; cat "$T/out"; echo "expected:"; echo "$expected"; exit 1
fi
echo "PASS: skipped tests listed with their reasons"
