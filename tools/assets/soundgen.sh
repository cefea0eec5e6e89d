#!/bin/sh
# Makes the game's sound effects (WAV, 16-bit PCM) and music (Ogg Vorbis) with sox.
# -R keeps the output identical from run to run.
# Usage: soundgen.sh <sound folder> <music folder>
set -e
[ $# -eq 2 ] || { echo "usage: $0 <sound folder> <music folder>" >&2; exit 2; }
snd=$1
mus=$2
mkdir -p "$snd" "$mus"
wav() { out=$1; shift; sox -R -n -r 22050 -c 1 -b 16 "$snd/$out" "$@"; }

wav swing_a.wav synth 0.25 sine 900-250 fade 0.01 0.25 0.08 gain -4
wav swing_b.wav synth 0.3 pinknoise highpass 900 fade 0.02 0.3 0.15 gain -6
wav metal_drop.wav synth 0.5 sine 1250 sine 1930 remix - fade 0 0.5 0.45 gain -6
wav coins.wav synth 0.08 sine 2400 pad 0 0.04 repeat 3 fade 0 0.48 0.2 gain -6
wav block.wav synth 0.15 brownnoise gain -8 lowpass 1500 fade 0 0.15 0.1
wav monster_die.wav synth 0.6 square 260-70 gain -10 lowpass 1200 fade 0.02 0.6 0.3
wav hero_die.wav synth 0.7 sine 440-110 fade 0.02 0.7 0.3 gain -6
wav chest_open.wav synth 0.5 brownnoise gain -6 lowpass 500 tremolo 18 60 fade 0.05 0.5 0.1

# Title music in stereo (one voice per channel), a region track in mono.
sox -R -n -r 22050 -c 2 -C 3 "$mus/main_title.ogg" synth 10 sine 220 sine 330 tremolo 0.5 40 fade 1 10 2 gain -8
sox -R -n -r 22050 -c 1 -C 3 "$mus/meadow.ogg" synth 10 sine 196 sine 247 remix - tremolo 0.25 50 fade 1 10 2 gain -8
