#!/usr/bin/env bash
# Builds the benchmarks without sanitizers and runs them all: each Google Benchmark five times
# (the median of the repetitions is what it reports, so that its figures and ratios hold from
# run to run), then the start-up benchmark (bench/startup/startup.sh). Arguments go to each
# Google Benchmark; --benchmark_repetitions=N given there replaces the five.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$here/build/bench"

"$here/scripts/install-deps.sh"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQZ_BUILD_TESTS=OFF >/dev/null
cmake --build "$build"
for b in "$build"/bench/*_bench; do
  echo "== $(basename "$b")"
  # Only the medians are kept of the aggregates: mean, deviation and variation go.
  "$b" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true "$@" |
    grep -Ev '_(mean|stddev|cv)( |$)'
done
echo "== start-up"
"$here/bench/startup/startup.sh" "$build" 5
