#!/usr/bin/env bash
# A Wine suite's process that fails says how it ended (cmake/report-test-end.sh),
# even when it printed nothing, and its exit status reaches ctest unchanged;
# a binary that cannot list its suites fails with the reason
# (cmake/AddTestSuites.cmake). Plain shell commands stand in for Wine.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
report="$here/../../cmake/report-test-end.sh"

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
failed=0
fail() { echo "FAILED: $*"; failed=1; }

# name | the test process | its exit status | what the log must say after its output ('' for nothing)
cases=(
  "a passing process|echo ok|0|"
  "a process that fails after its output|echo one failure; exit 1|1|exit status 1 after .*; it printed 12 bytes"
  "a process that ends at once and silently|exit 5|5|exit status 5 after .*; it printed nothing"
  "a process killed by a signal|kill -KILL \$\$|137|exit status 137 \\(128 \\+ 9: ended by SIGKILL\\) after .*; it printed nothing"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r name command expected said <<<"$entry"
  "$report" sh -c "$command" >"$scratch/out" 2>/dev/null
  status=$?
  [ "$status" = "$expected" ] || fail "$name: ended with $status, not $expected"
  note="$(grep '^the test process ended with' "$scratch/out")"
  if [ -z "$said" ]; then
    [ -z "$note" ] || fail "$name: a note where none belongs: $note"
  elif ! grep -qE "^the test process ended with $said: sh -c " <<<"$note"; then
    fail "$name: the log says \"$note\", not how it ended"
  fi
done

# A binary whose listing fails becomes one test that fails with the reason.
cat >"$scratch/lister" <<'END'
#!/bin/sh
echo "the loader could not start"; exit 3
END
chmod +x "$scratch/lister"
cmake -D EMULATOR="$scratch/lister" -D EXECUTABLE="$scratch/Suite.exe" -D TESTS_FILE="$scratch/tests.cmake" \
      -D WORKING_DIR="$scratch" -D TIMEOUT=60 -D PROPERTIES= -P "$here/../../cmake/AddTestSuites.cmake" >/dev/null 2>&1
echo "include(\"$scratch/tests.cmake\")" >"$scratch/CTestTestfile.cmake"
ctest --test-dir "$scratch" --output-on-failure >"$scratch/ctest.log" 2>&1 && fail "a binary that cannot list its suites passed"
grep -qE 'Suite\.listing .*Failed' "$scratch/ctest.log" || fail "no failed Suite.listing test"
grep -q 'the loader could not start' "$scratch/ctest.log" || fail "the failed listing does not say why"
grep -qE 'Suite could not list its tests \(3\)' "$scratch/ctest.log" || fail "the failed listing does not give its status"

[ "$failed" = 0 ] && echo "ok"
exit "$failed"
