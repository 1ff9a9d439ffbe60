#!/usr/bin/env bash
# Start-up against the floor: starts the floor program (a bare SDL2 + OpenGL window with one
# textured quad) and the game alternately, each RUNS times (5 unless given) on one X server,
# times each from launch to its first picture whose middle band is not black, and prints min /
# median / max of both and the ratio of the medians, then the processor time the game uses in
# 10 s on its idle title screen (as a percentage of one core), from 3 s after its first picture
# (a fresh player's game starts full screen, and the picture fades in over its first frames).
# One unmeasured start of each comes first, so that both read warm files and the game has its
# player's folder (where a first start keeps what it measured of the driver).
#
#   bench/startup/startup.sh [BUILD_FOLDER] [RUNS]
#
# BUILD_FOLDER is build/bench unless given (scripts/bench.sh builds it). Without an X display
# the script runs itself under xvfb-run.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=$(cd "${1:-$here/build/bench}" && pwd)
runs=${2:-5}

if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$build" "$runs"
fi

probe="$build/bench/startup_first_frame"
floor="$build/bench/startup_floor"
game="$build/zarnoby-pellmoor"
for f in "$probe" "$floor" "$game"; do
  [ -x "$f" ] || { echo "missing $f: build the benchmarks first" >&2; exit 1; }
done

# The game's player folder lives and dies with this run.
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
export XDG_DATA_HOME="$data"

measure() { "$probe" --timeout 30 "$@"; }

measure "$floor" >/dev/null
measure "$game" >/dev/null
floor_ms=()
game_ms=()
for ((i = 0; i < runs; ++i)); do
  # Alternate which goes first, so neither always follows the other.
  if ((i % 2 == 0)); then
    floor_ms+=("$(measure "$floor")")
    game_ms+=("$(measure "$game")")
  else
    game_ms+=("$(measure "$game")")
    floor_ms+=("$(measure "$floor")")
  fi
done

# min median max of the arguments
stats() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END {
  m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
  printf "%.1f %.1f %.1f\n", v[1], m, v[NR] }'; }

read -r fmin fmed fmax < <(stats "${floor_ms[@]}")
read -r gmin gmed gmax < <(stats "${game_ms[@]}")
echo "start-up to the first picture, ms over $runs starts (min / median / max):"
printf '  floor  %7.1f %7.1f %7.1f   (%s)\n' "$fmin" "$fmed" "$fmax" "${floor_ms[*]}"
printf '  game   %7.1f %7.1f %7.1f   (%s)\n' "$gmin" "$gmed" "$gmax" "${game_ms[*]}"
awk -v g="$gmed" -v f="$fmed" \
  'BEGIN { printf "  game / floor (medians): %.2f (goal 1.20 or less)\n", g / f }'
read -r _ idle_cpu < <(measure --settle 3 --idle 10 "$game")
printf 'the idle title screen: %.1f %% of one core over 10 s (goal under 5 %%)\n' "$idle_cpu"
