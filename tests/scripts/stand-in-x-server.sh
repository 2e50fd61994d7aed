#!/usr/bin/env bash
# Stands in for Xvfb in the tests of tests/own-display.sh. It says it is
# ready as `-displayfd 3` does, giving its own process id as the display
# number so that a test can look for it afterwards; then it misses the first
# SIGTERM it gets, or as many as STAND_IN_MISSED_TERMS says, as an idle X
# server can, and otherwise sleeps.
missed="${STAND_IN_MISSED_TERMS:-1}"
trap 'if [ "$missed" -gt 0 ]; then missed=$((missed - 1)); else exit 0; fi' TERM
echo "$$" >&3
exec 3>&-
while :; do
  sleep 1 &
  wait "$!"
done
