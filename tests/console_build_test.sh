#!/bin/bash
# The console's build path through cmake/gp2x.cmake with a stand-in open2x
# toolchain: ARMv4T objects only, imports glibc 2.3.6 has, a replay under
# qemu-arm equal to the host's, and the card package
# (tools/arm/console_build_test.sh). Skipped, with the reason, where the
# cross compiler or qemu is missing. ZENTORA_SKIP_ARM=1 skips it.
# Args: zentora binary, run folder, source dir (as for every shell test).
BIN="$1"; RUN="$2"; SRC="$3"
if [ -n "${ZENTORA_SKIP_ARM:-}" ]; then echo "console build check skipped: ZENTORA_SKIP_ARM is set"; exit 77; fi
# Beside the host build, sharing the armel sysroot with arm_test.
exec bash "$SRC/tools/arm/console_build_test.sh" --host-binary "$BIN" "$(dirname "$RUN")/arm"
