#!/usr/bin/env bash
# Masters a WAV file through the KOVIXMaster plug-in in a real LV2 host (lv2apply), on a fresh
# Debian 12 machine (as root): installs what is needed, builds, installs the bundle into
# ~/.lv2 and renders INPUT.wav (or a generated demo) to INPUT-Master.wav, with the output gain
# set towards -14 LUFS and the new session's chain (compressor, true-peak limiter at -1 dBTP).
# Prints the input's and the output's integrated loudness and true peak (ffmpeg's EBU R128).
#
# Usage: bash scripts/lv2-demo.sh [input.wav]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
input="${1:-}"
[ -z "$input" ] || input="$(realpath "$input")"

bash "$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build" -G Ninja -DKM_LV2_INSTALL_DIR="$HOME/.lv2" >/dev/null
cmake --build "$root/build" -j "$(nproc)" --target kovixmaster_lv2 kovixmaster_view
cmake --install "$root/build" --component lv2 >/dev/null
echo "Plug-in bundle installed in $HOME/.lv2/kovixmaster.lv2"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
if [ -z "$input" ]; then
    # Twenty seconds of plucked chords over a kick and noise hats, quieter than a master.
    input="$PWD/KOVIXMaster-Demo.wav"
    sox -n -r 48000 -c 2 -b 24 "$work/chords.wav" synth 20 pluck A2 pluck E3 pluck A3 pluck C#4 pluck E4 \
        remix 1,3,5 2,4,5 tremolo 2 60
    sox -n -r 48000 -c 2 -b 24 "$work/kick.wav" synth 0.5 sine 90-40 fade q 0 0.5 0.45 repeat 39
    sox -n -r 48000 -c 2 -b 24 "$work/hats.wav" synth 0.25 whitenoise vol 0.15 highpass 7000 fade q 0 0.25 0.24 repeat 79
    sox -m "$work/chords.wav" "$work/kick.wav" "$work/hats.wav" -b 24 "$input" trim 0 20 norm -8
    echo "No input given: generated $input"
fi
output="${input%.*}-Master.wav"

measure() { # integrated loudness and true peak of a file, from ffmpeg's EBU R128 filter
    ffmpeg -nostats -hide_banner -i "$1" -af ebur128=peak=true -f null - 2>&1 |
        awk '/Integrated loudness:/ {f=1} f && /I:/ {i=$2} /True peak:/ {t=1} t && /Peak:/ {p=$2} END {printf "%s LUFS, true peak %s dBTP", i, p}'
}
loudness_of() { measure "$1" | awk '{print $1}'; }

# The plug-in delays by its look-ahead (5 ms): pad the end by that much, cut it from the start.
rate="$(soxi -r "$input")"
latency=$((rate * 5 / 1000))
sox "$input" -e floating-point -b 32 "$work/padded.wav" pad 0 "${latency}s"
makeup="$(awk -v l="$(loudness_of "$input")" 'BEGIN {g = -14 - l; if (g > 24) g = 24; if (g < -24) g = -24; printf "%.1f", g}')"
uri="urn:kovixmaster:master:stereo"
[ "$(soxi -c "$input")" = 1 ] && uri="urn:kovixmaster:master:mono"
LV2_PATH="$HOME/.lv2" lv2apply -i "$work/padded.wav" -o "$work/mastered.wav" -c makeup "$makeup" "$uri"
sox -V1 "$work/mastered.wav" -b 24 "$output" trim "${latency}s"

echo "Input:  $input"
echo "        $(measure "$input")"
echo "Output: $output (output gain $makeup dB)"
echo "        $(measure "$output")"
