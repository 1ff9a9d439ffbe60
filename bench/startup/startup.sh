#!/usr/bin/env bash
# Start-up against the floor: starts the floor program (a bare SDL2 + OpenGL window with one
# textured quad) and the game alternately, each RUNS times (5 unless given) on one X server, and
# times each from launch to its first visible frame (at least 5 % of its pixels with a channel
# above 32/255: a black frame, or one of the first frames of a fade-in, is not the picture) and
# to its frame at full brightness (the picture no longer brightening). It prints min / median /
# max of both figures for both programs and the ratio of the medians of the first visible
# frames, then the processor time the game uses in 10 s on its idle main menu (as a
# percentage of one core), from 1 s after the main menu has settled: the first picture to
# hold still is the loading card, and after it the menu's buttons slide in for some seconds
# (drawing every frame), so the measure starts once the screen after the card has held every
# sampled pixel for 2 s; it prints when that was. A fresh player's game
# starts full screen, and its picture fades in from black over 3 s; the floor has no fade, so
# its two figures are one.
# Each start is measured against a floor that starts the same way: the game in a window (a
# player's folder whose profile says windowed) against the floor's 800 x 600 window, and a
# fresh player's full-screen game (laid over the whole display, its frame scaled to fit)
# against the floor drawing its frame scaled over the whole display.
# One unmeasured start of each comes first, so that all read warm files and the game has its
# players' folders (where a first start keeps what it measured of the driver); it also writes
# what each window showed at its first frame that was not all black, at its visible frame and
# at full brightness.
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
keep=0
trap '[ "$keep" -eq 1 ] || rm -rf "$data"' EXIT
fresh="$data/fresh"
windowed="$data/windowed"
mkdir -p "$fresh" "$windowed"
# One player, current: the game opens on its main menu, not on the name entry.
"$windowed_profile" "$windowed" Player >/dev/null 2>&1 ||
  { echo "the windowed player's folder could not be written" >&2; exit 1; }

measure() { "$probe" --timeout 30 $describe "$@"; }
describe=""
floor_window() { measure "$floor"; }
floor_full() { measure "$floor" --fullscreen; }
game_window() { XDG_DATA_HOME="$windowed" measure "$game"; }
game_full() { XDG_DATA_HOME="$fresh" measure "$game"; }

kinds=(floor_window game_window floor_full game_full)
declare -A visible full
describe="--describe 1"
for kind in "${kinds[@]}"; do
  echo "$kind:"
  "$kind" 2>&1 >/dev/null | sed 's/^/  /'
  visible[$kind]=""
  full[$kind]=""
done
describe=""
# A run that prints no figure is not counted, but kept: its exit status and the probe's error
# output go to the data folder and are printed at the end.
failed=0
declare -A counted
for kind in "${kinds[@]}"; do counted[$kind]=0; done
for ((i = 0; i < runs; ++i)); do
  # Rotate which goes first, so that none always follows another.
  for ((k = 0; k < ${#kinds[@]}; ++k)); do
    kind=${kinds[$(((i + k) % ${#kinds[@]}))]}
    status=0
    out=$("$kind" 2>"$data/stderr.txt") || status=$?
    read -r v f <<<"$out" || true
    if [ -z "${v:-}" ] || [ -z "${f:-}" ]; then
      failed=$((failed + 1))
      mv "$data/stderr.txt" "$data/failed-$failed-$kind.stderr"
      echo "$status" >"$data/failed-$failed-$kind.status"
      continue
    fi
    visible[$kind]+="$v "
    full[$kind]+="$f "
    counted[$kind]=$((counted[$kind] + 1))
  done
done

# min median max of the arguments
stats() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END {
  m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
  printf "%.1f %.1f %.1f\n", v[1], m, v[NR] }'; }

# row LABEL TIMES...: min, median and max of the times, then the times
row() {
  local label=$1
  shift
  read -r min med max < <(stats "$@")
  printf '  %-22s %7.1f %7.1f %7.1f   (%s)\n' "$label" "$min" "$med" "$max" "$*"
}

# compare TITLE FLOOR_KIND GAME_KIND
compare() {
  local -a fv ff gv gf
  read -r -a fv <<<"${visible[$2]}"
  read -r -a ff <<<"${full[$2]}"
  read -r -a gv <<<"${visible[$3]}"
  read -r -a gf <<<"${full[$3]}"
  echo "$1 (medians over ${counted[$2]} floor and ${counted[$3]} game runs of $runs)"
  if [ "${counted[$2]}" -eq 0 ] || [ "${counted[$3]}" -eq 0 ]; then
    echo "  no figure"
    return
  fi
  row "floor, visible" "${fv[@]}"
  row "floor, full brightness" "${ff[@]}"
  row "game, visible" "${gv[@]}"
  row "game, full brightness" "${gf[@]}"
  read -r _ fmed _ < <(stats "${fv[@]}")
  read -r _ gmed _ < <(stats "${gv[@]}")
  awk -v g="$gmed" -v f="$fmed" 'BEGIN {
    printf "  first visible frame, game / floor (medians): %.2f (goal 1.20 or less)\n", g / f }'
}

echo "start-up, ms over $runs starts (min / median / max):"
compare "in an 800 x 600 window:" floor_window game_window
compare "full screen (the frame scaled over the whole display):" floor_full game_full
# On the folder with a player: the main menu after its panel slid in, not the name entry.
read -r _ _ idle_cpu menu_ms < <(XDG_DATA_HOME="$windowed" measure --next-screen 1 --settle 1 --idle 10 "$game")
printf 'the idle main menu: %.1f %% of one core over 10 s (goal under 5 %%), from 1 s after it settled at %.0f ms\n' \
  "$idle_cpu" "$menu_ms"
if [ "$failed" -gt 0 ]; then
  keep=1
  echo "$failed run(s) printed no figure and were not counted; kept in $data:"
  for f in "$data"/failed-*.status; do
    name=${f%.status}
    echo "  ${name##*/}: exit status $(cat "$f")"
    sed 's/^/    /' "$name.stderr"
  done
fi
