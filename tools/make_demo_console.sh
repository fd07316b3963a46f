#!/bin/bash
# Placeholder demo console: the storage roots and the probe files of an F100.
# usage: make_demo_console.sh DEMO_DIR ZENTORA_BINARY RUN_DIR
set -euo pipefail
DEMO=$1
R=$DEMO/root
mkdir -p "$R/mnt/sd" "$R/mnt/nand" "$R/usr/gp2x/imgmain"
: > "$R/usr/gp2x/imgmain/button.png"
: > "$R/usr/gp2x/irqbattery"
