#!/usr/bin/env bash
# Runs one test process on an X display of its own: a fresh Xvfb with a
# 1920 x 1080 screen, gone when the process ends. Window tests share keyboard
# focus, popup menus and the pointer with everything else on their display, so
# each process gets one to itself and they can run side by side; the screen
# is the same on every machine, whatever display the caller has.
#
#     tests/own-display.sh build/tests/PelmoraWindowTests --gtest_filter=...
#
# PELMORA_TEST_XSERVER, set only by the tests of this script, names a stand-in
# for Xvfb.
set -uo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/../scripts/lib/processes.sh"

ready="$(mktemp)"
# Xvfb picks a free display number itself and writes it once it accepts
# clients, so processes that start together never race for one.
"${PELMORA_TEST_XSERVER:-Xvfb}" -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$ready" >/dev/null 2>&1 &
xvfb=$!
# An idle X server can miss the SIGTERM (scripts/lib/processes.sh).
trap 'stop_process "$xvfb" "own-display.sh: the X server"; rm -f "$ready"' EXIT
trap 'exit 143' TERM INT

# Generous: on a loaded machine a server can take seconds to come up.
for _ in $(seq 6000); do
  [ -s "$ready" ] && break
  kill -0 "$xvfb" 2>/dev/null || break
  sleep 0.01
done
display="$(head -n 1 "$ready")"
if [ -z "$display" ]; then
  echo "own-display.sh: Xvfb did not start" >&2
  exit 1
fi

DISPLAY=":$display" "$@"
