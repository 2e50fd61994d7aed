#!/usr/bin/env bash
# Runs one test process (the command follows: the emulator, the test binary
# and its arguments) and, when it fails, says how it ended: its exit status,
# the signal that ended it if one did, how long it ran, and whether it printed
# anything. A process that ends at once with nothing on its output leaves the
# log nothing else to go by.
set -uo pipefail
out="$(mktemp)"
trap 'rm -f "$out"' EXIT

started=${EPOCHREALTIME/[.,]/}
"$@" 2>&1 | tee "$out"
status=${PIPESTATUS[0]}
if [ "$status" != 0 ]; then
  took=$(( (${EPOCHREALTIME/[.,]/} - started) / 1000 ))
  how="exit status $status"
  # (a shell sees a process ended by signal N as having exit status 128 + N)
  if [ "$status" -gt 128 ] && signal="$(kill -l $((status - 128)) 2>/dev/null)"; then
    how+=" (128 + $((status - 128)): ended by SIG$signal)"
  fi
  printed="it printed $(wc -c <"$out") bytes"
  [ -s "$out" ] || printed="it printed nothing"
  echo "the test process ended with $how after $((took / 1000)).$(printf '%03d' $((took % 1000))) s; $printed: $*"
fi
exit "$status"
