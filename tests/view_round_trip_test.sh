#!/bin/bash
# ZENTORA -> viewer -> ZENTORA in one replay through the real binaries: the
# ':' lists of next scripts and traces, and where ZENTORA starts after the
# viewer (tests/view_round_trip_test.py).
# usage: view_round_trip_test.sh ZENTORA_BINARY RUN_DIR SOURCE_DIR
[ -x /usr/bin/python3 ] || { echo "skipped: /usr/bin/python3 missing"; exit 77; }
VIEWER=${ZENTORA_VIEWER_FILE:-view.elf}
[ -x "$2/$VIEWER" ] || { echo "no viewer $2/$VIEWER in the run folder"; exit 1; }
exec /usr/bin/python3 "$3/tests/view_round_trip_test.py" "$1" "$2"
