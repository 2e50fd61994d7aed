#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test:
#   1. the normal build (warnings are errors) and the whole suite;
#   2. a mingw-w64 Windows build and the whole suite under Wine;
#   3. a clang build with AddressSanitizer and UndefinedBehaviorSanitizer, the
#      whole suite again (fixed seeds of the chaos walk included), each
#      libFuzzer target for a bounded time, then one chaos walk of a random seed;
#   4. a clang build with ThreadSanitizer and the whole suite.
# The builds run one after the other, each on every core; each step's tests
# start as soon as its build is done, beside the next builds and the other
# steps' tests: the tests wait on the program far more than they compute,
# and a suite that is green only on an idle machine is not green. The
# longest test steps start first (Wine's, then the sanitizers' with the
# fuzzers), so that what follows the last build is short. Each step's output
# goes to build-logs/<step>.log and is printed once the step ends; a summary
# with each step's time comes last.
# --quick runs step 1 only.
#
# Every test has a time limit of its own; ctest is given a default one too
# (scripts/lib/ctest.sh), for a test added without. A fuzzer that outlives
# its time by minutes is stopped and fails.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib/ctest.sh

quick=0
[ "${1:-}" = "--quick" ] && quick=1

./scripts/install-deps.sh

jobs="$(nproc)"
fuzz_seconds="${PELMORA_FUZZ_SECONDS:-60}"
logs="$PWD/build-logs"
mkdir -p "$logs"
started=$SECONDS

configure() {
  local dir="$1"; shift
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
}

mark=$SECONDS
took() { echo "   ($((SECONDS - mark)) s)"; mark=$SECONDS; }

# The test binaries that open windows start an Xvfb display of their own for
# each process (tests/own-display.sh), so no display is needed here.
echo "== build"
configure build -DPELMORA_WERROR=ON
cmake --build build -j "$jobs"
took
if [ "$quick" = 1 ]; then
  echo "== tests"
  run_ctest --test-dir build -j "$jobs" --output-on-failure
  exit
fi

clang_args=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DPELMORA_WERROR=ON -DPELMORA_BUILD_BENCHMARKS=OFF)

tests_step() {
  run_ctest --test-dir build -j "$jobs" --output-on-failure
}

wine_step() {
  ./scripts/test-windows.sh --suite
}

tsan_step() {
  # JUCE's own races that the program cannot avoid are suppressed, each with its reason, in the file.
  TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/tests/tsan-suppressions.txt" \
    run_ctest --test-dir build-tsan -j "$jobs" --output-on-failure
}

asan_step() {
  ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" UBSAN_OPTIONS="print_stacktrace=1" \
    run_ctest --test-dir build-asan -j "$jobs" --output-on-failure

  echo "== fuzzers, ${fuzz_seconds}s each"
  # Their own clock ends them; this bounds one that hangs.
  local fuzz_limit=$((2 * fuzz_seconds + 120))
  mkdir -p build-asan/fuzz-corpus
  local pids=() fuzzer name seeds entry status failed=0
  for fuzzer in build-asan/fuzz/*Fuzzer; do
    name="$(basename "$fuzzer")"
    mkdir -p "build-asan/fuzz-corpus/$name"
    # New inputs go to the scratch folder first; the committed seeds are only read.
    seeds=()
    [ -d "fuzz/corpus/${name%Fuzzer}" ] && seeds=("fuzz/corpus/${name%Fuzzer}")
    [ -f "fuzz/$name.dict" ] && seeds+=("-dict=fuzz/$name.dict")
    timeout --kill-after=10 "$fuzz_limit" \
      "$fuzzer" -max_total_time="$fuzz_seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="build-asan/fuzz-corpus/$name-" "build-asan/fuzz-corpus/$name" "${seeds[@]}" \
      >"build-asan/fuzz-corpus/$name.log" 2>&1 &
    pids+=("$!:$name")
  done
  for entry in "${pids[@]}"; do
    status=0
    wait "${entry%%:*}" || status=$?
    if [ "$status" = 0 ]; then
      echo "fuzzer ${entry#*:}: $(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "build-asan/fuzz-corpus/${entry#*:}.log" | grep -o '[0-9]*$') runs, no crash"
    else
      echo "fuzzer ${entry#*:} FAILED:"; tail -40 "build-asan/fuzz-corpus/${entry#*:}.log"; failed=1
      [ "$status" != 124 ] && [ "$status" != 137 ] || echo "(it had not ended after $fuzz_limit s and was stopped)"
    fi
  done
  [ "$failed" = 0 ]

  # The chaos walk's fixed seeds ran with the suite; one random seed, printed first, here.
  echo "== chaos walk, a random seed"
  ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" UBSAN_OPTIONS="print_stacktrace=1" \
    ./scripts/chaos.sh --build-dir build-asan --steps 150
}

# Runs a step in the background, its output in build-logs/<step>.log and
# the seconds it took in build-logs/<step>.time.
declare -A step_pid
steps=()
background() {
  local name="$1"; shift
  steps+=("$name")
  rm -f "$logs/$name.time"
  ( set -euo pipefail
    begun=$SECONDS
    trap 'echo "$((SECONDS - begun))" >"$logs/$name.time"' EXIT
    "$@" ) >"$logs/$name.log" 2>&1 &
  step_pid[$name]=$!
}

background tests tests_step

echo "== build: Windows"
./scripts/test-windows.sh --build
took
background windows-under-wine wine_step

echo "== build: address and undefined-behaviour sanitizers"
configure build-asan "${clang_args[@]}" -DPELMORA_SANITIZE=address,undefined -DPELMORA_FUZZ=ON
cmake --build build-asan -j "$jobs"
took
background address-sanitizer-and-fuzzers asan_step

echo "== build: thread sanitizer"
configure build-tsan "${clang_args[@]}" -DPELMORA_SANITIZE=thread
cmake --build build-tsan -j "$jobs"
took
background thread-sanitizer tsan_step
echo "== builds done after $((SECONDS - started)) s; the steps' tests go on"

# Every test, fuzzer and walk in a step has a time limit, so each step ends.
failed_steps=()
summary=()
for name in "${steps[@]}"; do
  result=passed
  wait "${step_pid[$name]}" || result=FAILED
  echo "== $name"
  cat "$logs/$name.log"
  summary+=("$name: $result, $(cat "$logs/$name.time" 2>/dev/null || echo "?") s")
  [ "$result" = passed ] || failed_steps+=("$name")
done

echo "== summary"
printf '%s\n' "${summary[@]}"
echo "the whole test command: $((SECONDS - started)) s"
if [ ${#failed_steps[@]} -gt 0 ]; then
  # Only the end of a long run may be read, so what failed is named here
  # again: ctest's list, gtest's failed cases, failed fuzzers and walks.
  for name in "${failed_steps[@]}"; do
    echo "-- what failed in $name:"
    named="$( { sed -n '/^The following tests FAILED:/,/^$/p' "$logs/$name.log"
                grep -E '^\[  FAILED  \] [A-Za-z]|^fuzzer .* FAILED|had not ended after|failed with exit status|^== seed .* failed at step' "$logs/$name.log" | sort -u
              } | head -60 || true)"
    # A step can fail before any test ran (setting Wine up, a build, a display).
    if [ -n "$named" ]; then echo "$named"; else tail -20 "$logs/$name.log"; fi
  done
  echo "FAILED: ${failed_steps[*]}"
  exit 1
fi
