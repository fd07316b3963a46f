#!/bin/bash
# A trace FIFO whose reader goes away: the program runs on to the end of its
# replay, and the programs it starts get SIGPIPE as it was given
# (tests/trace_pipe_test.py).
# usage: trace_pipe_test.sh ZENTORA_BINARY RUN_DIR SOURCE_DIR
[ -x /usr/bin/python3 ] || { echo "skipped: /usr/bin/python3 missing"; exit 77; }
VIEWER=${ZENTORA_VIEWER_FILE:-view.elf}
[ -x "$2/$VIEWER" ] || { echo "no viewer $2/$VIEWER in the run folder"; exit 1; }
exec /usr/bin/python3 "$3/tests/trace_pipe_test.py" "$1" "$2"
