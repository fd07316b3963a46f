#!/bin/bash
# Every script the sources hold with a "#!" line carries its run bit, as git
# records it: a README command such as tools/arm/console_build_test.sh must
# start as typed from a fresh clone, not only through "bash script".
# Arguments: ZENTORA RUN_DIR SOURCE_DIR (only the last is used).
set -uo pipefail
src=${3:-$(dirname "$0")/..}
cd "$src" || exit 1
if ! git rev-parse --is-inside-work-tree > /dev/null 2>&1; then
  echo "run bits not checked: $src is not a git checkout"; exit 77
fi
bad=0
while read -r mode _ _ path; do
  [ -f "$path" ] || continue
  [ "$(head -c 2 "$path" | tr -d '\0')" = '#!' ] || continue
  if [ "$mode" != 100755 ]; then echo "$path: starts with #! but git holds it without its run bit ($mode)"; bad=1; fi
done < <(git ls-files -s)
[ $bad = 0 ] && echo "every script carries its run bit"
exit $bad
