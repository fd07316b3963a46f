#!/bin/bash
# The viewer's text view through the real binary (view.gpe of the run
# folder): encodings, line ends, tabs, control bytes, wrapping, paging, the
# failures and the way back to ZENTORA (tests/view_text_test.py).
# usage: view_text_test.sh ZENTORA_BINARY RUN_DIR SOURCE_DIR
[ -x /usr/bin/python3 ] || { echo "skipped: /usr/bin/python3 missing"; exit 77; }
[ -x "$2/view.gpe" ] || { echo "no viewer $2/view.gpe in the run folder"; exit 1; }
exec /usr/bin/python3 "$3/tests/view_text_test.py" "$2"
