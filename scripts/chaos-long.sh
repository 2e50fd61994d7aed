#!/usr/bin/env bash
# The long chaos run: many seeds, each a walk of its own in a fresh program on
# a display of its own (tests/own-display.sh), a few at a time; then the
# figures of the whole run.
#
#   scripts/chaos-long.sh --seeds 1000-1099 --steps 300 [--parallel 3]
#
# Options: --build-dir DIR (default build), --logs DIR (default
# build/chaos-long; one log per seed). Prints the seeds and steps run, the
# time taken, every failed seed with the command that replays it, and the
# longest stall of the message thread per kind of step with its seed. A walk
# that has not ended after two minutes and three seconds a step is stopped and
# fails.
set -euo pipefail
cd "$(dirname "$0")/.."

seeds=""
steps=300
parallel=3
build=build
logs=""
while [ $# -gt 0 ]; do
  case "$1" in
    --seeds) seeds="$2"; shift 2 ;;
    --steps) steps="$2"; shift 2 ;;
    --parallel) parallel="$2"; shift 2 ;;
    --build-dir) build="$2"; shift 2 ;;
    --logs) logs="$2"; shift 2 ;;
    *) echo "unknown argument $1" >&2; exit 2 ;;
  esac
done
[ -n "$seeds" ] || { echo "--seeds FIRST-LAST is needed" >&2; exit 2; }
logs="${logs:-$build/chaos-long}"
program="$build/tests/PelmoraChaos"
[ -x "$program" ] || cmake --build "$build" --target PelmoraChaos
mkdir -p "$logs"

started=$(date +%s)
walk_limit=$((120 + 3 * steps))
seq "${seeds%-*}" "${seeds#*-}" | xargs -P "$parallel" -I{} sh -c \
  'timeout --kill-after=10 "$4" "$3" "$0" --seed {} --steps "$1" --quiet >"$2/seed-{}.log" 2>&1
   [ $? != 124 ] || echo "STOPPED: the walk had not ended after $4 s" >>"$2/seed-{}.log"' \
  "$program" "$steps" "$logs" "$PWD/tests/own-display.sh" "$walk_limit"
elapsed=$(( $(date +%s) - started ))

# Each walk ends with "seed N: S steps in T s, passed" and its longest stalls.
# (A beep the window sounds goes to the output as a BEL of its own.)
cat "$logs"/seed-*.log | tr -d '\a' | awk -v elapsed="$elapsed" '
  /^seed [0-9]+: [0-9]+ steps in/ {
    seed = $2; sub(":", "", seed); n++; total += $3
  }
  /longest stalls \(ms\):/ {
    line = $0; sub(/.*\(ms\): */, "", line)
    k = split(line, parts, ";")
    for (i = 1; i <= k; i++) {
      item = parts[i]; sub(/^ +/, "", item)
      if (item == "") continue
      ms = item; sub(/.* /, "", ms); kind = item; sub(/ [0-9]+$/, "", kind)
      if (ms + 0 > worst[kind] + 0) { worst[kind] = ms; at[kind] = seed }
    }
  }
  END {
    rate = elapsed > 0 ? total / elapsed : 0
    printf "%d seeds, %d steps in %d s (%.1f steps/s in all)\n", n, total, elapsed, rate
    for (kind in worst) printf "@%d|%s|%s\n", worst[kind], kind, at[kind]
  }' >"$logs/figures.txt"

grep -v '^@' "$logs/figures.txt"
failed=0
for log in "$logs"/seed-*.log; do
  seed="${log##*seed-}"; seed="${seed%.log}"
  if ! tr -d '\a' <"$log" | grep -q "^seed $seed: .*passed$"; then
    [ "$failed" = 1 ] || echo "FAILED:"
    failed=1
    echo "  seed $seed: $(tr -d '\a' <"$log" | grep -m1 -E 'BROKEN|HANG|CRASH|STOPPED|AddressSanitizer|runtime error' || echo 'no summary: a crash or a hang, see its log') - scripts/chaos.sh --seed $seed --steps $steps"
  fi
done
[ "$failed" = 1 ] || echo "every invariant held at every step"
echo "longest stall of the message thread per kind of step (ms):"
grep '^@' "$logs/figures.txt" | sort -t'|' -k1.2,1nr | awk -F'|' '{ printf "  %-26s %5d  (seed %s)\n", $2, substr($1, 2), $3 }'
exit "$failed"
