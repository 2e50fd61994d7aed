#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test:
#   1. the normal build (warnings are errors) and the whole suite;
#   2. a clang build with AddressSanitizer and UndefinedBehaviorSanitizer, the
#      whole suite again (fixed seeds of the chaos walk included), one chaos
#      walk of a random seed, then each libFuzzer target for a bounded time;
#   3. a clang build with ThreadSanitizer and the device tests;
#   4. a mingw-w64 Windows build and the whole suite under Wine.
# --quick runs step 1 only.
set -euo pipefail
cd "$(dirname "$0")/.."

quick=0
[ "${1:-}" = "--quick" ] && quick=1

./scripts/install-deps.sh

jobs="$(nproc)"
fuzz_seconds="${PELMORA_FUZZ_SECONDS:-60}"

# Tests that open windows need a display; CI has none.
with_display() {
  if [ -n "${DISPLAY:-}" ]; then "$@"; else xvfb-run -a -s "-screen 0 1920x1080x24" "$@"; fi
}

configure() {
  local dir="$1"; shift
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
}

echo "== build"
configure build -DPELMORA_WERROR=ON
cmake --build build -j "$jobs"
echo "== tests"
with_display ctest --test-dir build -j "$jobs" --output-on-failure

[ "$quick" = 1 ] && exit 0

clang_args=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DPELMORA_WERROR=ON -DPELMORA_BUILD_BENCHMARKS=OFF)

echo "== address and undefined-behaviour sanitizers"
configure build-asan "${clang_args[@]}" -DPELMORA_SANITIZE=address,undefined -DPELMORA_FUZZ=ON
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" UBSAN_OPTIONS="print_stacktrace=1" \
  with_display ctest --test-dir build-asan -j "$jobs" --output-on-failure

# ---- chaos walk: one random seed under the sanitizers, printed first -------
# (the fixed seeds ran with the suite above, as the ctest "ChaosWalk.FixedSeeds")
echo "== chaos walk, a random seed"
ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" UBSAN_OPTIONS="print_stacktrace=1" \
  ./scripts/chaos.sh --build-dir build-asan --steps 150
# ---- end of chaos walk -------------------------------------------------------

echo "== fuzzers, ${fuzz_seconds}s each"
mkdir -p build-asan/fuzz-corpus
pids=()
for fuzzer in build-asan/fuzz/*Fuzzer; do
  name="$(basename "$fuzzer")"
  mkdir -p "build-asan/fuzz-corpus/$name"
  # New inputs go to the scratch folder first; the committed seeds are only read.
  seeds=()
  [ -d "fuzz/corpus/${name%Fuzzer}" ] && seeds=("fuzz/corpus/${name%Fuzzer}")
  [ -f "fuzz/$name.dict" ] && seeds+=("-dict=fuzz/$name.dict")
  "$fuzzer" -max_total_time="$fuzz_seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="build-asan/fuzz-corpus/$name-" "build-asan/fuzz-corpus/$name" "${seeds[@]}" \
    >"build-asan/fuzz-corpus/$name.log" 2>&1 &
  pids+=("$!:$name")
done
failed=0
for entry in "${pids[@]}"; do
  if wait "${entry%%:*}"; then
    echo "fuzzer ${entry#*:}: $(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "build-asan/fuzz-corpus/${entry#*:}.log" | grep -o '[0-9]*$') runs, no crash"
  else
    echo "fuzzer ${entry#*:} FAILED:"; tail -40 "build-asan/fuzz-corpus/${entry#*:}.log"; failed=1
  fi
done
[ "$failed" = 0 ]

echo "== thread sanitizer, device tests"
configure build-tsan "${clang_args[@]}" -DPELMORA_SANITIZE=thread
cmake --build build-tsan -j "$jobs" --target PelmoraDeviceTests
TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1" \
  ctest --test-dir build-tsan -j "$jobs" --output-on-failure -L device

./scripts/test-windows.sh
