#!/bin/bash
# docs/performance.md is what bench/run_all.sh wrote from the benchmarks'
# own output, untouched: its figures match the digest written with them, it
# is in the writer's exact form, and it has a line for every benchmark. The
# checker itself is tried on a written file with a figure edited by hand and
# with a benchmark left out. And no other document gives a figure of its own
# that could disagree with the benchmarks.
# Arguments: ZENTORA RUN_DIR SOURCE_DIR (only the last is used).
set -uo pipefail
SRC=${3:-$(dirname "$0")/..}
cd "$SRC" || exit 1
PY=/usr/bin/python3
WRITER=bench/performance_doc.py
bad=0
fail() { echo "$*"; bad=1; }

# The benchmarks, as run_all.sh lists them.
benches=()
for b in bench/*; do
  case "$(basename "$b")" in run_all.sh|performance_doc.py|*.md|*.txt|lib*) continue ;; esac
  [ -x "$b" ] && benches+=("$(basename "$b")")
done
[ ${#benches[@]} -gt 0 ] || fail "no benchmarks found in bench/"

grep -q 'performance_doc.py write .*> docs/performance.md' bench/run_all.sh ||
  fail "bench/run_all.sh does not write docs/performance.md with $WRITER"
out=$("$PY" "$WRITER" check docs/performance.md "${benches[@]}") || fail "$out"

# The checker on files written here: a fair one passes; a figure edited by
# hand, a benchmark with no line, a cell holding '|' read back wrong fail.
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
cat > "$WORK/out" <<'OUT'
== alpha
alpha: 1.20 M instructions   goal 2 M: met
alpha: a | b
== beta
beta: 0.85 x cp   goal 1.3 x: met
OUT
"$PY" "$WRITER" write "$WORK/out" "2026-01-01 00:00 UTC" "x86_64, test, 2 cores" abc1234 alpha beta gamma > "$WORK/fair.md"
"$PY" "$WRITER" check "$WORK/fair.md" alpha beta gamma > /dev/null || fail "a file just written fails the check"
grep -q '^| gamma | not run in this refresh |$' "$WORK/fair.md" || fail "a benchmark not run is not listed as such"
while IFS='|' read -r name from to benches_given; do
  sed "s/$from/$to/" "$WORK/fair.md" > "$WORK/$name.md"
  cmp -s "$WORK/fair.md" "$WORK/$name.md" && { fail "$name: the edit did not apply"; continue; }
  # shellcheck disable=SC2086
  if "$PY" "$WRITER" check "$WORK/$name.md" $benches_given > /dev/null; then fail "$name: passes the check"; fi
done <<'CASES'
figure edited|1.20 M|0.90 M|alpha beta gamma
goal edited|goal 1.3 x|goal 1.5 x|alpha beta gamma
line dropped|^| *| `beta:.*$||alpha beta gamma
benchmark missing|^| gamma .*$||alpha beta gamma delta
mark removed|<!-- Written|<!-- Typed|alpha beta gamma
CASES
"$PY" "$WRITER" check "$WORK/fair.md" alpha beta gamma delta > /dev/null && fail "a new benchmark without a line passes"

# Figures live in docs/performance.md only.
figure='[0-9]+(\.[0-9]+)? ?[kM] (ARM |x86 )?instructions|[0-9.]+ M (ARM|x86)|[0-9.]+ x (the time of |`?cp|`?find|`?djpeg|iconv)|% of a core over'
for doc in README.md CONTRIBUTING.md docs/*.md; do
  [ "$doc" = docs/performance.md ] && continue
  hits=$(grep -n -E "$figure" "$doc" || true)
  [ -z "$hits" ] || fail "$doc gives benchmark figures of its own (they belong in docs/performance.md, written by bench/run_all.sh): $hits"
done
[ $bad = 0 ] && echo "docs/performance.md is bench/run_all.sh's, and no other document gives figures"
exit $bad
