#!/usr/bin/env bash
# The test command under load: runs ./scripts/test.sh three times in a row
# (or as often as given) while eight CPU-bound processes (stress-ng --cpu 8)
# run beside it, and reports each run's time and result. A test that passes
# only on an idle machine fails here. CI does not run this.
#   ./scripts/test-under-load.sh [runs] [arguments for test.sh, e.g. --quick]
# Each run's whole output is kept in build-logs/under-load-<n>.log.
set -uo pipefail
cd "$(dirname "$0")/.."
. scripts/lib/processes.sh

runs=3
if [[ "${1:-}" =~ ^[0-9]+$ ]]; then
  runs="$1"
  shift
fi

./scripts/install-deps.sh --load || exit 1
mkdir -p build-logs

# A process group of its own, so that its workers end with it however it ends.
setsid stress-ng --cpu 8 --quiet &
stress=$!
trap 'stop_process --group "$stress" stress-ng' EXIT
trap 'exit 143' TERM INT
sleep 2
echo "stress-ng --cpu 8 running; the test command $runs times in a row"

green=0
results=()
for run in $(seq "$runs"); do
  log="build-logs/under-load-$run.log"
  start=$SECONDS
  if ./scripts/test.sh "$@" >"$log" 2>&1; then
    result=green
    green=$((green + 1))
  else
    result=RED
  fi
  line="run $run: $result, $((SECONDS - start)) s ($log)"
  echo "$line"
  [ "$result" = green ] || grep -E "tests? failed|\*\*\*Failed|\*\*\*Timeout|\(Failed\)|\(Timeout\)|FAILED" "$log" | head -40
  results+=("$line")
done

echo "== under load: $green of $runs green"
printf '%s\n' "${results[@]}"
[ "$green" = "$runs" ]
