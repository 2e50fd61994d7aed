#!/usr/bin/env bash
# tests/own-display.sh returns with its command's exit status, soon, even when
# its X server misses the SIGTERM that asks it to end, and leaves no server
# behind.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/../../scripts/lib/processes.sh"

# Far past the few seconds the script gives a server, far short of forever.
bound=30

# name | SIGTERMs the server misses | the command's exit status
cases=(
  "a passing command, the server misses one SIGTERM|1|0"
  "a failing command, the server misses one SIGTERM|1|3"
  "a failing command, the server ignores every SIGTERM|1000|5"
)

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

# Side by side: each waits out the same few seconds.
pids=()
for i in "${!cases[@]}"; do
  IFS='|' read -r _ missed status <<<"${cases[$i]}"
  STAND_IN_MISSED_TERMS="$missed" PELMORA_TEST_XSERVER="$here/stand-in-x-server.sh" \
    "$here/../own-display.sh" sh -c 'echo "${DISPLAY#:}" >"$1"; exit "$2"' _ "$scratch/$i.display" "$status" &
  pids+=("$!")
done

failed=0
start=$SECONDS
for i in "${!cases[@]}"; do
  IFS='|' read -r name _ expected <<<"${cases[$i]}"
  pid="${pids[$i]}"
  while kill -0 "$pid" 2>/dev/null && [ $((SECONDS - start)) -lt "$bound" ]; do
    sleep 0.1
  done
  server="$(cat "$scratch/$i.display" 2>/dev/null)"
  faults=()
  if kill -0 "$pid" 2>/dev/null; then
    echo "FAILED: $name: own-display.sh had not returned after $bound s"
    failed=1
    stop_process "$pid" "own-display.sh"
    [ -z "$server" ] || kill -KILL "$server" 2>/dev/null
    continue
  fi
  wait "$pid"
  status=$?
  if [ "$status" != "$expected" ]; then
    faults+=("own-display.sh returned $status, not the command's $expected")
  fi
  if [ -z "$server" ]; then
    faults+=("the command did not run on the server's display")
  elif kill -0 "$server" 2>/dev/null; then
    faults+=("the server (process $server) is still running")
    kill -KILL "$server" 2>/dev/null
  fi
  if [ ${#faults[@]} -gt 0 ]; then
    failed=1
    for fault in "${faults[@]}"; do echo "FAILED: $name: $fault"; done
  else
    echo "ok: $name"
  fi
done
exit "$failed"
