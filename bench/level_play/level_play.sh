#!/usr/bin/env bash
# The demo's level 1 played by the computer in the real game, RUNS times (3 unless given): the
# game's peak resident size (VmHWM of /proc/PID/status) on the title screen and once the level
# is over, and the processor time of all its threads over 20 s of the level played in real
# time, as a percentage of one core. Each run starts the game afresh on the X server, in a
# windowed player's folder of its own; the driver (bench/level_play/level_play.cpp) clicks
# through the title, the intro and the tutorial and hands the waitress to the computer.
#
#   bench/level_play/level_play.sh [BUILD_FOLDER] [RUNS]
#
# BUILD_FOLDER is build/bench unless given (scripts/bench.sh builds it). Without an X display
# the script runs itself under xvfb-run.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=$(cd "${1:-$here/build/bench}" && pwd)
runs=${2:-3}

if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" "$0" "$build" "$runs"
fi

driver="$build/bench/level_play"
game="$build/zarnoby-pellmoor"
for f in "$driver" "$game"; do
  [ -x "$f" ] || { echo "missing $f: build the benchmarks first" >&2; exit 1; }
done

declare -A figures
for ((i = 0; i < runs; ++i)); do
  out=$("$driver" "$game" 20)
  while read -r name value; do
    figures[$name]+="$value "
  done <<<"$out"
done

mib() { for v in "$@"; do awk -v k="$v" 'BEGIN { printf "%.1f ", k / 1024 }'; done; }
read -r -a title <<<"${figures[title_vmhwm_kib]}"
read -r -a level <<<"${figures[level_vmhwm_kib]}"
echo "level 1 played by the computer, $runs runs:"
echo "  VmHWM on the title, MiB:       $(mib "${title[@]}")"
echo "  VmHWM after the level, MiB:    $(mib "${level[@]}")"
echo "  level / title:                 $(for ((i = 0; i < ${#title[@]}; ++i)); do
  awk -v l="${level[$i]}" -v t="${title[$i]}" 'BEGIN { printf "%.2f ", l / t }'; done)(goal 1.5 or less)"
echo "  processor time in play, % of one core (all threads): ${figures[level_cpu_percent]}"
echo "  the level lasted, s:           ${figures[level_seconds]}"
