#!/usr/bin/env bash
# Builds and runs the libFuzzer targets for a bounded time, under AddressSanitizer and
# UndefinedBehaviorSanitizer, starting from the committed seed corpora.
#
#   fuzz/run-fuzz.sh NAME [SECONDS]   fuzz one target for SECONDS (default 60)
#   fuzz/run-fuzz.sh all SECONDS      fuzz every target in turn, SECONDS each
#   fuzz/run-fuzz.sh --seeds NAME     write the seed corpus fuzz/corpus/NAME/ again, where the
#                                     engine's writers or the demo's files make it
#   fuzz/run-fuzz.sh --list           name the targets
#
# Needs clang and libclang-rt-14-dev (fuzzing only; the test command does not). Inputs that
# crash are written to fuzz/crashes/NAME/; the test suite replays that folder and the seeds.
# New inputs the fuzzer finds stay in build/fuzz/corpus-NAME/. A target with a file
# fuzz/NAME.dict fuzzes with it as its libFuzzer dictionary.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$here/build/fuzz"
targets=(prefs xml zxml strings archive font animation png jpeg ogg particles lua mprecords link
  hiscores eventlog level restaurant customers profile peer)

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

# The demo's own files, as the seeds of the game's data readers: a level file each, or a
# restaurant's and the customers' files joined by zero bytes (see fuzz/game_file_readers.h).
demo_seeds() {
  local seeds=$1 assets="$here/assets"
  local prehistoric="$assets/downloads/_default/restaurants/prehistoric"
  case "$2" in
    level)
      cp "$prehistoric/levels/level_001.xml" "$prehistoric/levels/endless.xml" \
        "$assets/downloads/_default/mplevels/_default/quickshift.xml" "$seeds/"
      ;;
    restaurant)
      { cat "$prehistoric/info.xml"; printf '\0'; cat "$prehistoric/setup.xml"; printf '\0'
        cat "$prehistoric/upgrades/choices.xml"; } >"$seeds/prehistoric.bin"
      ;;
    customers)
      { cat "$assets/config/customer.xml"; printf '\0'; cat "$assets/customers/colors.xml"
        printf '\0'; cat "$assets/config/actionpoints.xml"; printf '\0'
        cat "$assets/config/clothingcolors.csv"; printf '\0'
        cat "$assets/downloads/_default/paperdoll/yoz_colors.csv"; } >"$seeds/demo.bin"
      ;;
  esac
}

# Options for one target: the largest input, and how long one input may run.
options() {
  case "$1" in
    font | png | jpeg | ogg | animation) echo "-max_len=131072 -timeout=30" ;;
    particles | lua) echo "-max_len=8192 -timeout=30" ;;
    mprecords | eventlog) echo "-max_len=4096 -timeout=30" ;;
    restaurant | customers) echo "-max_len=32768 -timeout=30" ;;
    profile) echo "-max_len=8192 -timeout=30" ;;
    *) echo "-max_len=65536 -timeout=30" ;;
  esac
}

fuzz() {
  local name=$1 seconds=$2
  local work="$build/corpus-$name" crashes="$here/fuzz/crashes/$name" dict=()
  mkdir -p "$work" "$crashes" "$here/fuzz/corpus/$name"
  [[ -f "$here/fuzz/$name.dict" ]] && dict=("-dict=$here/fuzz/$name.dict")
  # The game's scratch folders that an earlier run left when it crashed go.
  rm -rf "$build/tmp-$name"
  mkdir -p "$build/tmp-$name"
  # -close_fd_mask=2 silences the readers' debug lines; the fuzzer's own reports still show.
  # A script that asks for memory it cannot have gets a Lua error, not a report.
  # Leaks of other libraries are suppressed as in the tests.
  TMPDIR="$build/tmp-$name" ASAN_OPTIONS=${ASAN_OPTIONS:-allocator_may_return_null=1} \
    LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$here/tests/lsan.supp:print_suppressions=0} \
    "$build/fuzz/${name}_fuzz" -max_total_time="$seconds" $(options "$name") -close_fd_mask=2 \
    "${dict[@]}" -artifact_prefix="$crashes/" "$work" "$here/fuzz/corpus/$name"
}

case "${1:-}" in
  --list)
    echo "${targets[*]}"
    ;;
  --seeds)
    known "${2:-}" || usage
    case "$2" in
      strings | ogg | particles | lua | eventlog | profile)
        echo "$0: the seeds of $2 are committed samples; edit fuzz/corpus/$2/ by hand" >&2
        exit 2
        ;;
    esac
    seeds="$here/fuzz/corpus/$2"
    if [[ "$2" == level || "$2" == restaurant || "$2" == customers ]]; then
      rm -rf "$seeds"
      mkdir -p "$seeds"
      demo_seeds "$seeds" "$2"
      ls -l "$seeds"
      exit 0
    fi
    configure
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
