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

# A start that failed silently and soon ran no test: it is started again,
# three times at most; one that printed anything is never started again.
# The stand-in counts its starts in a file and fails silently on the first ones.
# name | starts that fail silently | the first start's own failure ('' for silent) | starts expected | exit status
retries=(
  "one failed start, then a run|1||2|0"
  "two failed starts, then a run|2||3|0"
  "no start that runs|9||3|1"
  "a failure with output|9|echo a test failed;|1|1"
)
for entry in "${retries[@]}"; do
  IFS='|' read -r name silent printed expected_starts expected <<<"$entry"
  rm -f "$scratch/starts"
  "$report" sh -c "n=\$(cat '$scratch/starts' 2>/dev/null || echo 0); echo \$((n + 1)) >'$scratch/starts'; \
                   if [ \$n -lt $silent ]; then $printed exit 1; fi; echo ran" >"$scratch/out" 2>/dev/null
  status=$?
  [ "$status" = "$expected" ] || fail "$name: ended with $status, not $expected"
  [ "$(cat "$scratch/starts")" = "$expected_starts" ] || fail "$name: started $(cat "$scratch/starts") times, not $expected_starts"
  again="$(grep -c '^it ran no test; started again' "$scratch/out")"
  [ "$again" = "$((expected_starts - 1))" ] || fail "$name: $again starts again noted, not $((expected_starts - 1))"
done

# A listing whose start fails silently is tried again.
cat >"$scratch/lister" <<END
#!/bin/sh
[ -e "$scratch/listed-once" ] || { touch "$scratch/listed-once"; exit 1; }
printf 'Suite.\n  Case\n'
END
chmod +x "$scratch/lister"
cmake -D EMULATOR="$scratch/lister" -D EXECUTABLE="$scratch/Suite.exe" -D TESTS_FILE="$scratch/tests.cmake" \
      -D WORKING_DIR="$scratch" -D TIMEOUT=60 -D PROPERTIES= -P "$here/../../cmake/AddTestSuites.cmake" >/dev/null 2>&1
grep -q 'add_test(\[==\[Suite\.\*\]==\]' "$scratch/tests.cmake" || fail "a listing that failed to start once was not tried again"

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
