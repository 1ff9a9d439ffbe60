#!/usr/bin/env bash
# Start-up against the floor: starts the floor program (a bare SDL2 + OpenGL window with one
# textured quad) and the game alternately, each RUNS times (5 unless given) on one X server,
# times each from launch to its first picture whose middle band is not black, and prints min /
# median / max of both and the ratio of the medians, then the processor time the game uses in
# 10 s on its idle title screen (as a percentage of one core), from 3 s after its first picture
# (a fresh player's game starts full screen, and the picture fades in over its first frames).
# Each start is measured against a floor that starts the same way: the game in a window (a
# player's folder whose profile says windowed) against the floor's 800 x 600 window, and a
# fresh player's full-screen game (laid over the whole display, its frame scaled to fit)
# against the floor drawing its frame scaled over the whole display.
# One unmeasured start of each comes first, so that all read warm files and the game has its
# players' folders (where a first start keeps what it measured of the driver).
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
windowed_profile="$build/bench/startup_windowed_profile"
for f in "$probe" "$floor" "$game" "$windowed_profile"; do
  [ -x "$f" ] || { echo "missing $f: build the benchmarks first" >&2; exit 1; }
done

# The game's players' folders live and die with this run: a fresh one (full screen) and one
# whose profile says windowed.
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
fresh="$data/fresh"
windowed="$data/windowed"
mkdir -p "$fresh" "$windowed"
"$windowed_profile" "$windowed" >/dev/null 2>&1 ||
  { echo "the windowed player's folder could not be written" >&2; exit 1; }

measure() { "$probe" --timeout 30 "$@"; }
floor_window() { measure "$floor"; }
floor_full() { measure "$floor" --fullscreen; }
game_window() { XDG_DATA_HOME="$windowed" measure "$game"; }
game_full() { XDG_DATA_HOME="$fresh" measure "$game"; }

kinds=(floor_window game_window floor_full game_full)
declare -A times
for kind in "${kinds[@]}"; do
  "$kind" >/dev/null
  times[$kind]=""
done
for ((i = 0; i < runs; ++i)); do
  # Rotate which goes first, so that none always follows another.
  for ((k = 0; k < ${#kinds[@]}; ++k)); do
    kind=${kinds[$(((i + k) % ${#kinds[@]}))]}
    times[$kind]+="$("$kind") "
  done
done

# min median max of the arguments
stats() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END {
  m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
  printf "%.1f %.1f %.1f\n", v[1], m, v[NR] }'; }

# compare TITLE FLOOR_KIND GAME_KIND
compare() {
  local -a f g
  read -r -a f <<<"${times[$2]}"
  read -r -a g <<<"${times[$3]}"
  read -r fmin fmed fmax < <(stats "${f[@]}")
  read -r gmin gmed gmax < <(stats "${g[@]}")
  echo "$1"
  printf '  floor  %7.1f %7.1f %7.1f   (%s)\n' "$fmin" "$fmed" "$fmax" "${f[*]}"
  printf '  game   %7.1f %7.1f %7.1f   (%s)\n' "$gmin" "$gmed" "$gmax" "${g[*]}"
  awk -v g="$gmed" -v f="$fmed" \
    'BEGIN { printf "  game / floor (medians): %.2f (goal 1.20 or less)\n", g / f }'
}

echo "start-up to the first picture, ms over $runs starts (min / median / max):"
compare "in an 800 x 600 window:" floor_window game_window
compare "full screen (the frame scaled over the whole display):" floor_full game_full
read -r _ idle_cpu < <(XDG_DATA_HOME="$fresh" measure --settle 3 --idle 10 "$game")
printf 'the idle title screen: %.1f %% of one core over 10 s (goal under 5 %%)\n' "$idle_cpu"
