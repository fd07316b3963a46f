#!/bin/bash
# The whole system on a 32-bit ARM CPU: cross-built for armel with
# UndefinedBehaviorSanitizer, a replay and pastes under the console's storage
# run under qemu-user, and its unit suite too with ZENTORA_ARM_UNITS=1
# (tools/arm/build_and_test.sh). This checks 32-bit and unsigned-char
# behaviour, not the console itself (console_build_test.sh checks its build
# path). Skipped, with the reason, where the cross compiler or qemu is
# missing. ZENTORA_SKIP_ARM=1 skips it.
# Args: zentora binary, run folder, source dir (as for every shell test).
BIN="$1"; RUN="$2"; SRC="$3"
if [ -n "${ZENTORA_SKIP_ARM:-}" ]; then echo "ARM run skipped: ZENTORA_SKIP_ARM is set"; exit 77; fi
# Cached beside the host build: sysroot, cross build.
exec bash "$SRC/tools/arm/build_and_test.sh" --host-binary "$BIN" "$(dirname "$RUN")/arm"
