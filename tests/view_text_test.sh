#!/bin/bash
# The viewer's text view through the real binary (the viewer of the run
# folder): encodings, line ends, tabs, control bytes, wrapping, paging, the
# failures and the way back to ZENTORA (tests/view_text_test.py).
# usage: view_text_test.sh ZENTORA_BINARY RUN_DIR SOURCE_DIR
[ -x /usr/bin/python3 ] || { echo "skipped: /usr/bin/python3 missing"; exit 77; }
viewer=${ZENTORA_VIEWER_FILE:-view.elf}
[ -x "$2/$viewer" ] || { echo "no viewer $2/$viewer in the run folder"; exit 1; }
exec /usr/bin/python3 "$3/tests/view_text_test.py" "$2"
