# Sox helpers the sound generators share. The caller sets "work" (a scratch folder) and "n"
# (a counter for scratch file names) before it calls them.

raw() {  # raw FILE EFFECTS...: one mono 44.1 kHz wave made by sox from nothing
  sox -D -R -n -r 44100 -c 1 -b 16 "$@"
}

join() {  # join OUT IN...: the inputs one after the other
  sox -D -R "${@:2}" "$1"
}

# A voice of a tune: voice OUT TYPE GAIN STEP NOTE...; NOTE is a semitone offset from A440
# with an optional ":beats" (1 when absent), or "r" for a rest; STEP is a beat in seconds.
voice() {
  local out=$1 type=$2 gain=$3 step=$4 parts=() note pitch beats dur f
  shift 4
  for note in "$@"; do
    pitch=${note%%:*}
    beats=1
    [[ $note == *:* ]] && beats=${note##*:}
    dur=$(awk -v s="$step" -v b="$beats" 'BEGIN { printf "%.4f", s * b }')
    f=$work/v$((n++)).wav
    if [ "$pitch" = r ]; then
      raw "$f" trim 0 "$dur"
    else
      raw "$f" synth "$dur" "$type" "%$pitch" \
        fade q 0.004 "$dur" "$(awk -v d="$dur" 'BEGIN { printf "%.4f", d * 0.85 }')" \
        gain "$gain"
    fi
    parts+=("$f")
  done
  join "$out" "${parts[@]}"
}
