#!/usr/bin/env bash
# Runs one chaos walk: a seeded random walk through the program, as a user and
# an unlucky world would drive it, with every invariant checked after each step.
#
#   scripts/chaos.sh --seed N --steps M     one walk, each step printed
#   scripts/chaos.sh --steps M              a random seed, printed first
#
# Options: --build-dir DIR (default build; the walk's program is built there
# when missing), --no-shrink, --only LIST (just these steps of the walk).
#
# A walk that fails is run again in a fresh program, cut to the prefix that
# ends with the failing step; then to the shortest tail of that prefix that
# still fails, and steps that the failure does not need are left out one group
# at a time, each try a fresh start of the program. The
# seed and the steps that still fail are printed last, with the command that
# replays them.
#
# The walk names the step at which the program crashed, hung or did not
# close; a walk that still has not ended after two minutes and three seconds
# a step is stopped, and fails.
set -euo pipefail
cd "$(dirname "$0")/.."

# One display for the walk and every try of the shrinking, rather than one each.
if [ -z "${DISPLAY:-}" ]; then
  exec tests/own-display.sh "$0" "$@"
fi

seed=""
steps=200
build=build
shrink=1
only=""
while [ $# -gt 0 ]; do
  case "$1" in
    --seed) seed="$2"; shift 2 ;;
    --steps) steps="$2"; shift 2 ;;
    --build-dir) build="$2"; shift 2 ;;
    --no-shrink) shrink=0; shift ;;
    --only) only="$2"; shift 2 ;;
    *) echo "unknown argument $1" >&2; exit 2 ;;
  esac
done
[ -n "$seed" ] || seed=$(( (RANDOM << 15) | RANDOM ))
echo "chaos walk: seed $seed"

program="$build/tests/PelmoraChaos"
if [ ! -x "$program" ]; then
  cmake --build "$build" --target PelmoraChaos
fi

log="$(mktemp)"
trap 'rm -f "$log" "$log.try"' EXIT

walk_limit=$((120 + 3 * steps))
walk() {
  local status=0
  timeout --foreground --kill-after=10 "$walk_limit" "$program" --seed "$seed" "$@" || status=$?
  [ "$status" != 124 ] || echo "STOPPED: the walk had not ended after $walk_limit s"
  return "$status"
}

# The index of the step a failed walk ended at, from its listing: the walk
# names it when it fails, hangs or crashes ("CRASH (SIGSEGV) at step #12 ...").
failing_step() {
  local at
  at="$(grep -oE '^(FAILED|HANG|CRASH).* (at|after) step #[0-9]+' "$1" | grep -oE '[0-9]+$' | tail -1 || true)"
  # (a beep of the window's is a BEL in the listing, at the start of a line)
  [ -n "$at" ] || at="$(tr -d '\a' <"$1" | grep -oE '^#[0-9]+ ' | tr -d '# ' | tail -1 || true)"
  echo "${at:-0}"
}

# What broke, as the first line of the failure says it, for telling one failure from another.
failure_kind() {
  grep -m1 -oE 'BROKEN: [^:(]*|HANG|CRASH \(SIG[A-Z]+\)|STOPPED|AddressSanitizer|runtime error|Segmentation' "$1" || echo "crash"
}

if [ -n "$only" ]; then
  walk --only "$only" && exit 0 || exit 1
fi

status=0
walk --steps "$steps" 2>&1 | tee "$log" || status=$?
[ "$status" = 0 ] && exit 0

last="$(failing_step "$log")"
kind="$(failure_kind "$log")"
echo
echo "== seed $seed failed at step #$last ($kind)"
[ "$shrink" = 1 ] || exit 1

# Does this list of steps still fail the same way, in a fresh program?
fails() {
  walk --quiet --only "$1" >"$log.try" 2>&1 && return 1
  [ "$(failure_kind "$log.try")" = "$kind" ]
}

prefix="$(seq -s, 0 "$last")"
if ! fails "$prefix"; then
  echo "the prefix of $((last + 1)) steps did not fail again: the failure depends on timing; replay with"
  echo "  scripts/chaos.sh --seed $seed --steps $steps"
  exit 1
fi

# Most failures need only the last few steps: the shortest tail of the
# prefix that still fails is tried first, doubling its length.
IFS=, read -r -a kept <<<"$prefix"
n=1
while [ "$n" -lt "${#kept[@]}" ]; do
  tail=("${kept[@]: -n}")
  if fails "$(IFS=,; echo "${tail[*]}")"; then
    kept=("${tail[@]}")
    break
  fi
  n=$(( n * 2 ))
done

# Then leave out groups of earlier steps, halving the group while nothing goes.
# Each try is a whole walk: the search ends after 200 tries or 20 minutes,
# whichever comes first, with what it has by then.
group=$(( ${#kept[@]} / 2 ))
tries=0
shrink_until=$(( SECONDS + 1200 ))
more_tries() { [ "$tries" -lt 200 ] && [ "$SECONDS" -lt "$shrink_until" ]; }
while [ "$group" -ge 1 ] && more_tries; do
  removed=0
  i=0
  while [ $(( i + group )) -lt "${#kept[@]}" ] && more_tries; do
    candidate=("${kept[@]:0:i}" "${kept[@]:i+group}")
    tries=$(( tries + 1 ))
    if fails "$(IFS=,; echo "${candidate[*]}")"; then
      kept=("${candidate[@]}")
      removed=1
    else
      i=$(( i + group ))
    fi
  done
  [ "$removed" = 1 ] || group=$(( group / 2 ))
done

list="$(IFS=,; echo "${kept[*]}")"
echo
echo "== seed $seed fails with ${#kept[@]} of $((last + 1)) steps: $list"
walk --only "$list" 2>&1 | tr -d '\a' | grep -E '^#|BROKEN|FAILED|HANG|CRASH' || true
echo "replay: scripts/chaos.sh --seed $seed --only $list"
exit 1
