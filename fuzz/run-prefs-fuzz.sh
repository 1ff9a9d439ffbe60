#!/usr/bin/env bash
# Fuzzes the preferences reader for a bounded time with libFuzzer, under AddressSanitizer and
# UndefinedBehaviorSanitizer, starting from the committed seed corpus.
#
#   fuzz/run-prefs-fuzz.sh [SECONDS]   fuzz for SECONDS (default 60)
#   fuzz/run-prefs-fuzz.sh --seeds     write the seed corpus fuzz/corpus/prefs/ again
#
# Needs clang and libclang-rt-14-dev (fuzzing only; the test command does not). Inputs that
# crash are written to fuzz/crashes/prefs/; the test suite replays that folder and the seeds.
# New inputs the fuzzer finds stay in build/fuzz/corpus-prefs/.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$here/build/fuzz"

CC=clang CXX=clang++ cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQZ_FUZZ=ON -DQZ_SANITIZE=ON -DQZ_BUILD_TESTS=OFF -DQZ_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target prefs_fuzz make_prefs_seeds

seeds="$here/fuzz/corpus/prefs"
if [[ "${1:-}" == "--seeds" ]]; then
  rm -rf "$seeds"
  "$build/fuzz/make_prefs_seeds" "$seeds"
  ls -l "$seeds"
  exit 0
fi

seconds=${1:-60}
if ! [[ "$seconds" =~ ^[0-9]+$ ]]; then
  echo "usage: $0 [SECONDS] | --seeds" >&2
  exit 2
fi
work="$build/corpus-prefs"
crashes="$here/fuzz/crashes/prefs"
mkdir -p "$work" "$crashes"
# -close_fd_mask=2 silences the reader's debug lines; the fuzzer's own reports still show.
"$build/fuzz/prefs_fuzz" -max_total_time="$seconds" -max_len=65536 -close_fd_mask=2 \
  -artifact_prefix="$crashes/" "$work" "$seeds"
