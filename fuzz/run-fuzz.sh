#!/usr/bin/env bash
# Builds and runs the libFuzzer targets for a bounded time, under AddressSanitizer and
# UndefinedBehaviorSanitizer, starting from the committed seed corpora.
#
#   fuzz/run-fuzz.sh NAME [SECONDS]   fuzz one target for SECONDS (default 60)
#   fuzz/run-fuzz.sh all SECONDS      fuzz every target in turn, SECONDS each
#   fuzz/run-fuzz.sh --seeds NAME     write the seed corpus fuzz/corpus/NAME/ again, where the
#                                     engine's writers make it
#   fuzz/run-fuzz.sh --list           name the targets
#
# Needs clang and libclang-rt-14-dev (fuzzing only; the test command does not). Inputs that
# crash are written to fuzz/crashes/NAME/; the test suite replays that folder and the seeds.
# New inputs the fuzzer finds stay in build/fuzz/corpus-NAME/.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$here/build/fuzz"
targets=(prefs xml zxml strings archive font animation png jpeg ogg particles lua mprecords link
  hiscores eventlog)

usage() {
  echo "usage: $0 NAME [SECONDS] | all SECONDS | --seeds NAME | --list" >&2
  echo "targets: ${targets[*]}" >&2
  exit 2
}

known() {
  local name
  for name in "${targets[@]}"; do
    [[ "$name" == "$1" ]] && return 0
  done
  return 1
}

configure() {
  CC=clang CXX=clang++ cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQZ_FUZZ=ON -DQZ_SANITIZE=ON -DQZ_BUILD_TESTS=OFF -DQZ_BUILD_BENCH=OFF >/dev/null
}

# Options for one target: the largest input, and how long one input may run.
options() {
  case "$1" in
    font | png | jpeg | ogg | animation) echo "-max_len=131072 -timeout=30" ;;
    particles | lua) echo "-max_len=8192 -timeout=30" ;;
    mprecords | eventlog) echo "-max_len=4096 -timeout=30" ;;
    *) echo "-max_len=65536 -timeout=30" ;;
  esac
}

fuzz() {
  local name=$1 seconds=$2
  local work="$build/corpus-$name" crashes="$here/fuzz/crashes/$name"
  mkdir -p "$work" "$crashes" "$here/fuzz/corpus/$name"
  # -close_fd_mask=2 silences the readers' debug lines; the fuzzer's own reports still show.
  # A script that asks for memory it cannot have gets a Lua error, not a report.
  # Leaks of other libraries are suppressed as in the tests.
  ASAN_OPTIONS=${ASAN_OPTIONS:-allocator_may_return_null=1} \
    LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$here/tests/lsan.supp:print_suppressions=0} \
    "$build/fuzz/${name}_fuzz" -max_total_time="$seconds" $(options "$name") -close_fd_mask=2 \
    -artifact_prefix="$crashes/" "$work" "$here/fuzz/corpus/$name"
}

case "${1:-}" in
  --list)
    echo "${targets[*]}"
    ;;
  --seeds)
    known "${2:-}" || usage
    case "$2" in
      strings | ogg | particles | lua | eventlog)
        echo "$0: the seeds of $2 are committed samples; edit fuzz/corpus/$2/ by hand" >&2
        exit 2
        ;;
    esac
    configure
    seeds="$here/fuzz/corpus/$2"
    if [[ "$2" == prefs ]]; then
      cmake --build "$build" --target make_prefs_seeds
      rm -rf "$seeds"
      "$build/fuzz/make_prefs_seeds" "$seeds"
    else
      cmake --build "$build" --target make_seeds
      rm -rf "$seeds"
      "$build/fuzz/make_seeds" "$2" "$seeds"
    fi
    ls -l "$seeds"
    ;;
  all)
    seconds=${2:-}
    [[ "$seconds" =~ ^[0-9]+$ ]] || usage
    configure
    cmake --build "$build" --target $(printf '%s_fuzz ' "${targets[@]}")
    for name in "${targets[@]}"; do
      echo "== $name" >&2
      fuzz "$name" "$seconds"
    done
    ;;
  *)
    known "${1:-}" || usage
    seconds=${2:-60}
    [[ "$seconds" =~ ^[0-9]+$ ]] || usage
    configure
    cmake --build "$build" --target "$1_fuzz"
    fuzz "$1" "$seconds"
    ;;
esac
