#!/usr/bin/env bash
# Synthesises the music of the player's own diner: its default music piece (the restaurant
# folder "zoo", downloads/_default/restaurants/zoo/audio/music/) and the diner's intro, which
# the playlist looks up at the asset root (audio/intro/music_intro.ogg).
#
#   make-diner-sounds.sh [OUTDIR]
#
# OUTDIR is the asset folder (assets/ of the source tree when none is given). Reproducible:
# sox runs without dither (-D) in repeatable mode (-R), and oggenc is given a fixed stream
# serial. Everything is made in a scratch folder and copied into OUTDIR only once all of it
# succeeded.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
for tool in sox oggenc awk; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "$0: $tool is not installed" >&2
    exit 1
  fi
done
out=${1:-$here/assets}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
stage=$work/stage
zoo=downloads/_default/restaurants/zoo
mkdir -p "$stage/$zoo/audio/music" "$stage/audio/intro"
n=0
# shellcheck source=../synth/synth.sh
source "$here/tools/synth/synth.sh"

encode() {  # encode WAVE NAME: NAME is the path below the asset folder, no ".ogg"
  oggenc -Q --serial 5407 -q 3 -o "$stage/$2.ogg" "$1"
}

# A drum track: drums OUT STEP PATTERN; per step: k a soft kick, h a closed hat, c a hand
# clap, . nothing.
drums() {
  local out=$1 step=$2 pattern=$3 parts=() f i ch
  for ((i = 0; i < ${#pattern}; i++)); do
    ch=${pattern:$i:1}
    f=$work/d$((n++)).wav
    case $ch in
      k) raw "$f" synth "$step" sine 95-50 fade q 0.002 "$step" "$step" gain -7 ;;
      h) raw "$f" synth "$step" whitenoise gain -8 highpass 7000 fade q 0.001 "$step" 0.04 \
           gain -24 ;;
      c) raw "$f" synth "$step" pinknoise gain -8 bandpass 1600 900 fade q 0.001 "$step" 0.08 \
           gain -16 ;;
      *) raw "$f" trim 0 "$step" ;;
    esac
    parts+=("$f")
  done
  join "$out" "${parts[@]}"
}

# A piece: tune NAME STEP "MELODY" "BASS" "DRUMS"; the melody on a bright square organ, the
# bass on a sine, the drums repeated to the melody's length; a brief fade at both ends so
# that a loop's seam does not click.
tune() {
  local name=$1 step=$2 melody bass beat final
  melody=$work/m$((n++)).wav
  bass=$work/b$((n++)).wav
  beat=$work/k$((n++)).wav
  # shellcheck disable=SC2086
  voice "$melody" square -20 "$step" $3
  # shellcheck disable=SC2086
  voice "$bass" sine -9 "$step" $4
  drums "$beat" "$step" "$5"
  final=$work/t$((n++)).wav
  sox -D -R -m "$melody" "$bass" "$beat" "$final" fade q 0.01 0 0.02 gain 5
  encode "$final" "$name"
}

# A bouncy diner shuffle in G, and a short fanfare that opens the diner's day.
tune "$zoo/audio/music/diner_shuffle" 0.2 \
  "-2 2 5 2 7:2 5 2 0 3 7 3 5:2 2 r -2 2 5 10 9 7 5 2 0 2 3 5 2:4 r 5 7 9 10:2 9 7 5 2 0 -2:2 r:2" \
  "-26:4 -21:4 -19:4 -21:4 -26:4 -24:4 -19:4 -26:4 -19:4 -21:4 -26:4" \
  "k.h.c.h.k.h.c.h.k.h.c.h.k.h.c.h.k.h.c.h.k.h.c.h.k.h.c.h.k.h.c.h.k.h.c.h.k.h.c.h.k.h.chch"
tune audio/intro/music_intro 0.18 \
  "-2 2 5 10:2 r 10 9 7 5 7:2 r -2 2 5 10 14:4 r:4" \
  "-26:8 -19:8 -26:8" \
  "k...c...k...c...k.c.c.cck..."

# Every file made: copy the set into place.
(cd "$stage" && find . -type f | LC_ALL=C sort) | while read -r name; do
  mkdir -p "$out/$(dirname "$name")"
  cp "$stage/$name" "$out/$name"
done
