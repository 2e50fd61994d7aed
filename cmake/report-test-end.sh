#!/usr/bin/env bash
# Runs one test process (the command follows: the emulator, the test binary
# and its arguments) and, when it fails, says how it ended: its exit status,
# the signal that ended it if one did, how long it ran, and whether it printed
# anything. A process that ends at once with nothing on its output leaves the
# log nothing else to go by.
#
# Under Wine a process now and then fails to start at all: it ends within
# milliseconds, with status 1 and nothing printed, on a machine that starts
# hundreds of others fine. GoogleTest prints and flushes its first line
# before any test runs, so a process that failed silently and soon ran no
# test; it is started again, at most three times in all, each start noted.
set -uo pipefail
out="$(mktemp)"
trap 'rm -f "$out"' EXIT

starts=3
silent_start_limit_ms=10000

for start in $(seq "$starts"); do
  began=${EPOCHREALTIME/[.,]/}
  "$@" 2>&1 | tee "$out"
  status=${PIPESTATUS[0]}
  [ "$status" = 0 ] && exit 0
  took=$(( (${EPOCHREALTIME/[.,]/} - began) / 1000 ))
  how="exit status $status"
  # (a shell sees a process ended by signal N as having exit status 128 + N)
  if [ "$status" -gt 128 ] && signal="$(kill -l $((status - 128)) 2>/dev/null)"; then
    how+=" (128 + $((status - 128)): ended by SIG$signal)"
  fi
  printed="it printed $(wc -c <"$out") bytes"
  [ -s "$out" ] || printed="it printed nothing"
  echo "the test process ended with $how after $((took / 1000)).$(printf '%03d' $((took % 1000))) s; $printed: $*"
  if [ -s "$out" ] || [ "$took" -ge "$silent_start_limit_ms" ] || [ "$start" = "$starts" ]; then
    break
  fi
  echo "it ran no test; started again ($((start + 1)) of $starts)"
done
exit "$status"
