#!/usr/bin/env bash
# Synthesises the sounds of level play and the front end and the music: the effects below
# audio/sfx/, the main menu's music loop audio/music/mainmenumusic.ogg, the two-player game's
# audio/music/mpmusic.ogg, and each demo restaurant's intro and two pieces below
# downloads/_default/restaurants/NAME/audio/ (the tavern's drum and bell too).
#
#   make-people-sounds.sh [OUTDIR]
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
restaurant=downloads/_default/restaurants/prehistoric
tavern=downloads/_default/restaurants/medieval
mkdir -p "$stage/audio/sfx" "$stage/audio/music" "$stage/$restaurant/audio/music" \
  "$stage/$restaurant/audio/intro" "$stage/$tavern/audio/music" "$stage/$tavern/audio/intro" \
  "$stage/$tavern/audio/sfx"
n=0
# shellcheck source=../synth/synth.sh
source "$here/tools/synth/synth.sh"

encode() {  # encode WAVE NAME [QUALITY]: NAME is the path below the asset folder, no ".ogg"
  oggenc -Q --serial 4301 -q "${3:-3}" -o "$stage/$2.ogg" "$1"
}

mix() {  # mix OUT IN...: the inputs played together
  if [ $# -eq 2 ]; then cp "$2" "$1"; else sox -D -R -m "${@:2}" "$1"; fi
}

# One sound effect from layered synth parts: sfx NAME "PART" ["PART"...], each PART the
# effects after the output file of one sox call; the parts are mixed.
sfx() {
  local name=$1 parts=() part f
  shift
  for part in "$@"; do
    f=$work/p$((n++)).wav
    # shellcheck disable=SC2086
    raw "$f" $part
    parts+=("$f")
  done
  f=$work/s$((n++)).wav
  mix "$f" "${parts[@]}"
  encode "$f" "audio/sfx/$name"
}

# A drum track: drums OUT STEP PATTERN; PATTERN letters per step: k a low log drum, t a
# wooden tap, s a shaker, . nothing.
drums() {
  local out=$1 step=$2 pattern=$3 parts=() f i ch
  for ((i = 0; i < ${#pattern}; i++)); do
    ch=${pattern:$i:1}
    f=$work/d$((n++)).wav
    case $ch in
      k) raw "$f" synth "$step" sine 110-55 fade q 0.002 "$step" "$step" gain -7 ;;
      t) raw "$f" synth "$step" sine 740 sine 1110 fade q 0.001 "$step" "$step" gain -17 ;;
      s) raw "$f" synth "$step" whitenoise gain -8 highpass 5000 fade q 0.002 "$step" "$step" \
           gain -25 ;;
      *) raw "$f" trim 0 "$step" ;;
    esac
    parts+=("$f")
  done
  join "$out" "${parts[@]}"
}

# A music loop: tune NAME STEP "MELODY" "BASS" "DRUMS"; melody and bass note lists, the drum
# pattern repeated to the melody's length; the loop fades in and out very briefly so that
# its seam does not click.
tune() {
  local name=$1 step=$2 melody bass beat final
  melody=$work/m$((n++)).wav
  bass=$work/b$((n++)).wav
  beat=$work/k$((n++)).wav
  # shellcheck disable=SC2086
  voice "$melody" pluck -6 "$step" $3
  # shellcheck disable=SC2086
  voice "$bass" triangle -11 "$step" $4
  drums "$beat" "$step" "$5"
  final=$work/t$((n++)).wav
  sox -D -R -m "$melody" "$bass" "$beat" "$final" fade q 0.01 0 0.02 gain 5
  encode "$final" "$name" 1
}

# --- Effects --------------------------------------------------------------------------------
# Customers and parties.
sfx customer_ditch "synth 0.45 sawtooth 330-160 fade q 0.01 0.45 0.2 gain -16" \
  "synth 0.45 square 220-110 fade q 0.01 0.45 0.25 gain -22"
sfx sfx_party_arrive_1_snd "synth 0.5 pluck %3 fade q 0.002 0.5 0.4 gain -9" \
  "synth 0.5 pluck %10 fade q 0.002 0.5 0.4 delay 0.1 gain -11"
sfx sfx_seat_people_snd "synth 0.28 sine 300-180 fade q 0.005 0.28 0.2 gain -8" \
  "synth 0.28 brownnoise gain -8 lowpass 900 fade q 0.005 0.28 0.25 gain -20"
sfx sfx_gain_heart_1 "synth 0.35 sine %15 fade q 0.002 0.35 0.3 gain -10" \
  "synth 0.35 sine %22 fade q 0.002 0.35 0.3 delay 0.08 gain -12"
sfx cellphone_noise_1 "synth 0.6 square 1320 tremolo 18 90 fade q 0.005 0.6 0.05 gain -22"
sfx cellphone_noise_2 "synth 0.6 square 1560 tremolo 14 90 fade q 0.005 0.6 0.05 gain -22"
sfx teen_talking "synth 0.7 sawtooth 240 tremolo 9 70 gain -6 bandpass 900 600 fade q 0.02 0.7 0.2 gain -2"
sfx baby_cry "synth 0.8 sawtooth 520-380 tremolo 6 60 gain -6 bandpass 1200 800 fade q 0.03 0.8 0.3 gain 0"
sfx bothsmooching1 "synth 0.12 sine 900-1500 fade q 0.002 0.12 0.1 gain -12" \
  "synth 0.12 sine 900-1500 fade q 0.002 0.12 0.1 delay 0.18 gain -12"
sfx sfx_menu_down "synth 0.16 brownnoise gain -8 lowpass 1800 fade q 0.003 0.16 0.14 gain -12" \
  "synth 0.16 sine 220 fade q 0.002 0.16 0.15 gain -16"
sfx tip_1 "synth 0.3 sine 2093 fade q 0.001 0.3 0.28 gain -12"
sfx tip_2 "synth 0.4 sine 2093 fade q 0.001 0.4 0.35 gain -12" \
  "synth 0.4 sine 2637 fade q 0.001 0.4 0.3 delay 0.08 gain -13"
sfx tip_3 "synth 0.55 sine 2093 fade q 0.001 0.55 0.5 gain -12" \
  "synth 0.55 sine 2637 fade q 0.001 0.55 0.45 delay 0.08 gain -13" \
  "synth 0.55 sine 3136 fade q 0.001 0.55 0.4 delay 0.16 gain -14"
sfx starstruck "synth 0.8 sine 1200-2400 tremolo 12 40 fade q 0.01 0.8 0.5 gain -14" \
  "synth 0.8 sine 1800-3600 fade q 0.01 0.8 0.5 delay 0.1 gain -18"
# Tables.
sfx sfx_deliver_food_1_snd "synth 0.18 sine 520 sine 1040 fade q 0.001 0.18 0.16 gain -12"
sfx sfx_deliver_food_2_snd "synth 0.2 sine 440 sine 880 fade q 0.001 0.2 0.18 gain -12" \
  "synth 0.2 sine 660 fade q 0.001 0.2 0.15 delay 0.06 gain -15"
sfx sfx_pencil_write_2 "synth 0.35 pinknoise gain -8 highpass 2500 tremolo 22 80 fade q 0.01 0.35 0.1 gain -14"
sfx highchair_deliver "synth 0.25 sine 260-200 fade q 0.003 0.25 0.2 gain -8" \
  "synth 0.25 pluck %8 fade q 0.002 0.25 0.2 delay 0.05 gain -12"
sfx spill "synth 0.5 brownnoise gain -8 lowpass 1400 fade q 0.005 0.5 0.4 gain -8" \
  "synth 0.5 sine 600-150 fade q 0.005 0.5 0.4 gain -18"
sfx mop_spill "synth 0.6 pinknoise gain -8 bandpass 1200 900 tremolo 5 80 fade q 0.05 0.6 0.2 gain -12"
sfx table_drink "synth 0.4 sine 700-500 tremolo 14 50 fade q 0.01 0.4 0.2 gain -14"
# Kitchen and dish cart.
sfx chef_cook1 "synth 0.6 brownnoise gain -8 highpass 2000 tremolo 30 60 fade q 0.05 0.6 0.2 gain -16"
sfx chef_cook2 "synth 0.5 sine 380 sine 760 fade q 0.001 0.5 0.45 gain -14" \
  "synth 0.5 pinknoise gain -8 highpass 3000 fade q 0.05 0.5 0.3 gain -24"
sfx sfx_food_ready_1_snd "synth 0.45 sine 1568 fade q 0.001 0.45 0.4 gain -10" \
  "synth 0.45 sine 1976 fade q 0.001 0.45 0.4 delay 0.09 gain -11"
sfx sfx_food_ready_2_snd "synth 0.5 sine 1318 fade q 0.001 0.5 0.45 gain -10" \
  "synth 0.5 sine 1760 fade q 0.001 0.5 0.4 delay 0.1 gain -11"
sfx sfx_pickup_food_1_snd "synth 0.15 sine 600-900 fade q 0.002 0.15 0.12 gain -10"
sfx sfx_dish_dropoff_1_snd "synth 0.3 sine 1250 sine 1870 fade q 0.001 0.3 0.28 gain -13" \
  "synth 0.3 sine 1400 fade q 0.001 0.3 0.25 delay 0.05 gain -15"
sfx sfx_dish_dropoff_2_snd "synth 0.32 sine 1100 sine 1650 fade q 0.001 0.32 0.3 gain -13" \
  "synth 0.32 sine 1330 fade q 0.001 0.32 0.25 delay 0.07 gain -15"
sfx sfx_dropoff_drinks_1 "synth 0.2 sine 980 fade q 0.001 0.2 0.18 gain -12" \
  "synth 0.2 sine 1470 fade q 0.001 0.2 0.15 delay 0.04 gain -14"
sfx sfx_dropoff_drinks_2 "synth 0.22 sine 1170 fade q 0.001 0.22 0.2 gain -12" \
  "synth 0.22 sine 1750 fade q 0.001 0.22 0.15 delay 0.04 gain -14"
# The waitress's camera.
sfx camera1 "synth 0.06 whitenoise fade q 0.001 0.06 0.05 gain -12" \
  "synth 0.5 sine 2600-3400 fade q 0.01 0.5 0.45 delay 0.06 gain -24"
# The game window and its dialogs.
sfx upgrade_flash "synth 0.6 sine 523-1046 fade q 0.005 0.6 0.4 gain -14" \
  "synth 0.6 sine 784-1568 fade q 0.005 0.6 0.4 delay 0.05 gain -17"
sfx closing_time "synth 0.6 sine 392 fade q 0.002 0.6 0.5 gain -10" \
  "synth 0.6 sine 330 fade q 0.002 0.6 0.5 delay 0.3 gain -10"
sfx turbulence "synth 0.8 brownnoise gain -8 lowpass 400 tremolo 7 70 fade q 0.1 0.8 0.3 gain -6"
sfx dialog_up "synth 0.25 pinknoise gain -8 bandpass 1500 1200 fade q 0.02 0.25 0.1 gain -16" \
  "synth 0.25 sine 400-800 fade q 0.01 0.25 0.1 gain -18"
sfx dialog_down "synth 0.25 pinknoise gain -8 bandpass 1100 900 fade q 0.02 0.25 0.1 gain -16" \
  "synth 0.25 sine 800-400 fade q 0.01 0.25 0.1 gain -18"
# Level over.
sfx level_win "synth 0.55 pluck %3 fade q 0.002 0.55 0.39 gain -9" \
  "synth 0.55 pluck %7 fade q 0.002 0.55 0.39 delay 0.12 gain -9" \
  "synth 0.55 pluck %10 fade q 0.002 0.55 0.39 delay 0.24 gain -9" \
  "synth 0.55 pluck %15 fade q 0.002 0.55 0.39 delay 0.36 gain -9"
sfx level_lose "synth 0.5 triangle %0 fade q 0.005 0.5 0.35 gain -10" \
  "synth 0.5 triangle %-2 fade q 0.005 0.5 0.35 delay 0.22 gain -10" \
  "synth 0.5 triangle %-5 fade q 0.005 0.5 0.35 delay 0.44 gain -10"
sfx expert "synth 0.6 sine %15 fade q 0.002 0.6 0.42 gain -12" \
  "synth 0.6 sine %19 fade q 0.002 0.6 0.42 delay 0.1 gain -12" \
  "synth 0.6 sine %22 fade q 0.002 0.6 0.42 delay 0.2 gain -12" \
  "synth 0.6 sine %27 fade q 0.002 0.6 0.42 delay 0.3 gain -13"
# The front end: the name fields' key click and the map's panels sliding in.
sfx keystroke2 "synth 0.06 whitenoise gain -8 highpass 2500 fade q 0.001 0.06 0.054 gain -18" \
  "synth 0.06 sine 1800-900 fade q 0.001 0.06 0.054 gain -24"
sfx map_ui_bar "synth 0.32 brownnoise gain -8 bandpass 700 500 tremolo 28 50 fade q 0.03 0.32 0.12 gain -10" \
  "synth 0.32 sine 180-120 fade q 0.005 0.32 0.2 gain -20" \
  "synth 0.32 sine 520 sine 780 fade q 0.001 0.32 0.12 delay 0.2 gain -20"
# The optional stations: drinks picked up at the tap, the high chair and the mop taken, a
# helper arriving, the fireplace lit.
sfx sfx_get_drinks_1_snd "synth 0.22 sine 1320 sine 1980 fade q 0.001 0.22 0.2 gain -13" \
  "synth 0.22 sine 1480 fade q 0.001 0.22 0.18 delay 0.06 gain -16"
sfx highchair_pickup "synth 0.25 sine 200-280 fade q 0.003 0.25 0.2 gain -8" \
  "synth 0.1 brownnoise gain -8 lowpass 900 fade q 0.002 0.1 0.08 gain -14"
sfx mop_pickup "synth 0.35 pinknoise gain -8 bandpass 1600 1200 fade q 0.05 0.35 0.2 gain -14" \
  "synth 0.12 sine 300-420 fade q 0.002 0.12 0.1 gain -14"
sfx powerup_appear "synth 0.5 sine 660-1320 fade q 0.005 0.5 0.3 gain -14" \
  "synth 0.5 sine %19 fade q 0.002 0.5 0.3 delay 0.15 gain -16"
sfx fireplace_activate "synth 0.7 brownnoise gain -8 lowpass 800 fade q 0.2 0.7 0.3 gain -8" \
  "synth 0.7 whitenoise gain -8 highpass 3000 tremolo 23 90 fade q 0.1 0.7 0.3 gain -22"

# --- Music ----------------------------------------------------------------------------------
# Cheerful marimba-like phrases over a triangle bass and log drums, in C major (A440 = 0).
tune audio/music/mainmenumusic 0.25 \
  "3 7 10 7 12:2 10 7 5 8 12 8 15:2 12 r 3 7 10 15 14 12 10 7 5 7 8 10 7:4" \
  "-21:4 -16:4 -14:4 -16:4 -21:4 -19:4 -14:4 -21:4" \
  "k.s.t.s.k.s.t.s.k.s.t.s.k.s.t.s.k.s.t.s.k.s.t.s.k.s.t.s.k.s.tts"
# The two-player game's loop: brisker, in the relative minor.
tune audio/music/mpmusic 0.2 \
  "0 3 7 3 10:2 7 3 5 8 12 8 7:2 5 r 0 3 7 12 10 8 7 5 3 5 7 3 0:4" \
  "-24:4 -19:4 -17:4 -19:4 -24:4 -16:4 -17:4 -24:4" \
  "k.tsk.tsk.tsk.tsk.tsk.tsk.tsk.tsk.tsk.tsk.tsk.tskttsk.tsk.ts"
tune "$restaurant/audio/intro/music_intro" 0.2 \
  "3 7 10 15:2 r 15 14 12 10 12:2 r 3 7 10 15 19:4 r:4" \
  "-21:8 -14:8 -21:8" \
  "k...t...k...t...k.t.t.ttk..."
tune "$restaurant/audio/music/stoneage_stomp" 0.22 \
  "10 10 12 10 7:2 5 3 5 7 3 r 10 10 12 15 14:2 12 10 8 7 5 7:2 r 10 12 15 12 10 7 5 3 5 7 8 7 3:4" \
  "-21:4 -14:4 -16:4 -19:4 -21:4 -14:4 -16:4 -21:4 -21:4" \
  "k.tsk.tsk.tsk.tsk.tsk.tsk.tsk.tsk.tsk.tsk.tsk.tskttsk.tsk.ts"
tune "$restaurant/audio/music/mammoth_shuffle" 0.24 \
  "7 r 7 8 10 r 12 10 8 7 5 r 3 5 7:2 8 r 8 10 12 r 15 12 10 8 7 r 5 3 7:2 r" \
  "-16:2 -9:2 -14:2 -7:2 -16:2 -9:2 -21:2 -14:2 -14:2 -7:2 -16:2 -9:2 -19:2 -12:2 -21:2 -14:2" \
  "k..sk.t.k..sk.t.k..sk.t.k..sk.t.k..sk.t.k..sk.t.k..sk.t.k.tskt.."

# The tavern: a lute-like jig and a slow dance in D, over a drone bass and a frame drum.
tune "$tavern/audio/intro/music_intro" 0.2 \
  "5 9 12 17:2 r 17 16 14 12 14:2 r 5 9 12 17 21:4 r:4" \
  "-19:8 -12:8 -19:8" \
  "k..tk..tk..tk.ttk..."
tune "$tavern/audio/music/tavern_jig" 0.18 \
  "5 9 12 9 5 9 14 12 9 12 16 14 12 9 7 5 5 9 12 9 5 9 14 12 10 9 7 9 5:3 r:3" \
  "-19:3 -12:3 -19:3 -14:3 -19:3 -12:3 -17:3 -19:3 -19:3 -19:3" \
  "k.tk.tk.tk.tk.tk.tk.tk.tk.tk.tk.tk.tk.tk.tk.t"
tune "$tavern/audio/music/harvest_dance" 0.26 \
  "12 r 12 14 16 r 17 16 14 12 9 r 7 9 12:2 14 r 14 16 17 r 21 17 16 14 12 r 9 7 5:2 r" \
  "-19:2 -12:2 -14:2 -7:2 -19:2 -12:2 -17:2 -10:2 -14:2 -7:2 -19:2 -12:2 -17:2 -10:2 -19:2 -12:2" \
  "k..tk.t.k..tk.t.k..tk.t.k..tk.t.k..tk.t.k..tk.t.k..tk.t.k.ttk..."
# The corner drum the noise generator beats, and the scripted bell's ring.
raw "$work/drum1.wav" synth 0.5 sine 90-55 fade q 0.002 0.5 0.45 gain -4
raw "$work/drum2.wav" synth 0.5 brownnoise gain -8 lowpass 500 fade q 0.002 0.2 0.18 gain -10
raw "$work/drum3.wav" synth 0.9 sine 90-55 fade q 0.002 0.5 0.45 delay 0.4 gain -6
mix "$work/drum.wav" "$work/drum1.wav" "$work/drum2.wav" "$work/drum3.wav"
encode "$work/drum.wav" "$tavern/audio/sfx/drum"
raw "$work/bell1.wav" synth 1.4 sine 1318 fade q 0.001 1.4 1.3 gain -12
raw "$work/bell2.wav" synth 1.4 sine 3298 fade q 0.001 1.4 1.0 gain -22
raw "$work/bell3.wav" synth 1.4 sine 1975 fade q 0.001 1.4 1.2 gain -18
mix "$work/bell.wav" "$work/bell1.wav" "$work/bell2.wav" "$work/bell3.wav"
encode "$work/bell.wav" "$tavern/audio/sfx/bell"

# Every file made: copy the set into place.
(cd "$stage" && find . -type f | LC_ALL=C sort) | while read -r name; do
  mkdir -p "$out/$(dirname "$name")"
  cp "$stage/$name" "$out/$name"
done
