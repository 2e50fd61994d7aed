#!/usr/bin/env bash
# A test that hangs is reported as timed out, by name, and the run goes on:
# one with a time limit of its own, as every test of the project has, and one
# added without, which the test command's default limit bounds. Each hangs in
# a window test's launcher (tests/own-display.sh), on a stand-in X server that
# misses its first SIGTERM, and leaves no server behind.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/../../scripts/lib/processes.sh"
. "$here/../../scripts/lib/ctest.sh"

# Far past the limits below, far short of a hung run.
bound=60
default_test_timeout=2

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

hang="\"$here/../own-display.sh\" sh -c [==[echo \"server \${DISPLAY#:}\"; exec sleep 600]==]"
cat >"$scratch/CMakeLists.txt" <<END
cmake_minimum_required(VERSION 3.22)
project(HungTests NONE)
enable_testing()
add_test(NAME HangsWithALimitOfItsOwn COMMAND $hang)
set_tests_properties(HangsWithALimitOfItsOwn PROPERTIES TIMEOUT 2)
add_test(NAME HangsWithNoLimitOfItsOwn COMMAND $hang)
add_test(NAME Passes COMMAND true)
END
cmake -S "$scratch" -B "$scratch/build" >"$scratch/configure.log" 2>&1 || { cat "$scratch/configure.log"; exit 1; }

# A group of its own, so that all of it can be ended if it does hang.
export PELMORA_TEST_XSERVER="$here/stand-in-x-server.sh"
setsid bash -c '. "$0"; default_test_timeout="$1"; run_ctest --test-dir "$2" -j 3 --output-on-failure' \
  "$here/../../scripts/lib/ctest.sh" "$default_test_timeout" "$scratch/build" >"$scratch/ctest.log" 2>&1 &
ctest=$!
start=$SECONDS
while kill -0 "$ctest" 2>/dev/null && [ $((SECONDS - start)) -lt "$bound" ]; do
  sleep 0.1
done
failed=0
fail() { echo "FAILED: $*"; failed=1; }
if kill -0 "$ctest" 2>/dev/null; then
  fail "ctest had not returned after $bound s"
  stop_process --group "$ctest" ctest
else
  wait "$ctest"
  [ "$?" != 0 ] || fail "ctest passed a run with two hung tests"
fi
# test name | how ctest must report it
for expected in "HangsWithALimitOfItsOwn|Timeout" "HangsWithNoLimitOfItsOwn|Timeout" "Passes|Passed"; do
  name="${expected%|*}" result="${expected#*|}"
  grep -qE "Test +#[0-9]+: $name \.+ *(\*\*\*)?$result" "$scratch/ctest.log" ||
    fail "$name was not reported as $result"
done
for server in $(sed -n 's/^server \([0-9]*\)$/\1/p' "$scratch/ctest.log"); do
  for _ in $(seq 100); do
    kill -0 "$server" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$server" 2>/dev/null; then
    fail "the X server of a timed-out test (process $server) is still running"
    kill -KILL "$server"
  fi
done
[ "$(grep -c '^server ' "$scratch/ctest.log")" = 2 ] || fail "the hung tests did not both start on a server"
[ "$failed" = 0 ] || cat "$scratch/ctest.log"
exit "$failed"
