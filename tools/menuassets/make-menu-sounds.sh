#!/usr/bin/env bash
# Synthesises the interface sounds of the menus: assets/sounds/click.ogg (a button pressed)
# and assets/sounds/hover.ogg (the pointer entering a button).
#
#   make-menu-sounds.sh [OUTDIR]
#
# Reproducible: sox runs without dither (-D) in repeatable mode (-R), and oggenc is given a
# fixed stream serial.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
out=${1:-$here/assets/sounds}
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

synth() {
  sox -D -R -n -r 44100 -c 1 -b 16 "$work/$1.wav" "${@:2}"
  oggenc -Q --serial 2207 -q 4 -o "$out/$1.ogg" "$work/$1.wav"
}

# A bright wooden tap: two partials, a fast attack and a short fall.
synth click synth 0.09 sine 1480 sine 2220 fade q 0.002 0.09 0.08 gain -8
# A softer, lower tick for hovering.
synth hover synth 0.05 sine 880 fade q 0.003 0.05 0.045 gain -16
