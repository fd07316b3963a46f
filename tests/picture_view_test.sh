#!/bin/bash
# The viewer's picture view through the real binary (the viewer of the run
# folder): every format small, large, refused and broken; fit, 1:1 and
# panning; browsing a folder; the way back (tests/picture_view_test.py).
# usage: picture_view_test.sh ZENTORA_BINARY RUN_DIR SOURCE_DIR
[ -x /usr/bin/python3 ] || { echo "skipped: /usr/bin/python3 missing"; exit 77; }
/usr/bin/python3 -c 'import PIL' 2> /dev/null || { echo "skipped: no PIL for /usr/bin/python3"; exit 77; }
[ -x /usr/bin/convert ] || { echo "skipped: /usr/bin/convert missing"; exit 77; }
viewer=${ZENTORA_VIEWER_FILE:-view.elf}
[ -x "$2/$viewer" ] || { echo "no viewer $2/$viewer in the run folder"; exit 1; }
exec /usr/bin/python3 "$3/tests/picture_view_test.py" "$2" "$3"
