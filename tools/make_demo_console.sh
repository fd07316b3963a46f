#!/bin/bash
# Lays out the demo console (see make_demo_console.py).
# usage: make_demo_console.sh DEMO_DIR ZENTORA_BINARY RUN_DIR [ARG...]
# The ARGs are those the demo's system menu starts ZENTORA with again.
set -euo pipefail
exec /usr/bin/python3 "$(dirname "$0")/make_demo_console.py" "$@"
