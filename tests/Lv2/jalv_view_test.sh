#!/usr/bin/env bash
# The plug-in's own view inside a real graphical LV2 host (jalv.gtk3 or jalv.qt5) on a private
# X display and a private JACK dummy server. The view's opt-in trace (KOVIX_VIEW_TRACE: one line
# per visible widget with its class, accessible name, text, enabled flag and screen rectangle)
# tells what it shows and where, so real X input can be aimed at it:
# - Master role: the main view with card 06; with nothing connected to the input the signal
#   indicator reaches "Audiofluss aktiv · Eingang ist still".
# - A click on the "Ausgang" field, Ctrl+A, "-6" and Return, typed as X key events, lower the
#   recorded output of a metronome played through the plug-in by 6 dB; a click on "Rückgängig"
#   brings the level back.
# - Wheel notches over the "Ausgang" slider scroll the column and leave its value alone.
# - SIGTERM while the mouse holds and drags a slider: the host exits 0 within a second, without
#   a Qt message on stderr.
# - Stem role (through -c in jalv.gtk3; jalv.qt5 takes no options, so there a click on the
#   role picker): no card 06, and card 03 for the track.
# Screenshots of the whole screen go to SHOT_FOLDER (HOST-master.png, HOST-stem.png).
#
# Usage: jalv_view_test.sh BUNDLE_FOLDER HOST SHOT_FOLDER [HOST_ENVIRONMENT]
set -euo pipefail
export LV2_PATH="$1"
host="$2"
shots="$3"
read -r -a host_environment <<<"${4:-}"
work="$(mktemp -d)"
# shellcheck source=../Support/host_test.sh
source "$(dirname "$0")/../Support/host_test.sh"
mkdir -p "$shots"

start_x_display 1280x1024x24
start_jack_dummy_server
jack_metro -n metro -b 240 -f 1000 -A 0.1 -D 100 </dev/null >/dev/null 2>&1 &
started $!
retry has_port metro:240_bpm || fail "no metronome"

# Numbers in the view follow the host's locale: run the host as a German desktop would.
export LANG=de_DE.UTF-8 LC_ALL=de_DE.UTF-8
client=kx_view
[ "$host" = jalv.qt5 ] && client=KOVIXMaster
trace="$work/trace.tsv"
host_pid=
exit_times=()

# Starts the host with the stereo plug-in and its view and waits until the view has written
# its first trace. jalv.gtk3 takes a JACK client name and control values (-c, in "$@");
# jalv.qt5 takes no option at all (the last argument is the plug-in) and names its client after
# the plug-in.
start_host() {
    rm -f "$trace"
    local options=(--jack-name "$client")
    for control in "$@"; do options+=(-c "$control"); done
    [ "$host" = jalv.qt5 ] && options=()
    env "${host_environment[@]}" KOVIX_VIEW_TRACE="$trace" "$host" "${options[@]}" \
        urn:kovixmaster:master:stereo >"$work/host.out" 2>"$work/host.err" &
    host_pid=$!
    started "$host_pid"
    retry has_port "$client:out_l" || fail "$host did not start: $(cat "$work/host.err")"
    retry test -s "$trace" || fail "$host shows no view of the plug-in: $(cat "$work/host.err")"
}

# Stops the host with SIGTERM; it must exit 0 within a second, with no Qt message on stderr.
stop_host() {
    local sent_at
    sent_at=$(date +%s%N)
    kill -TERM "$host_pid"
    for _ in $(seq 10); do kill -0 "$host_pid" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$host_pid" 2>/dev/null && fail "$host still runs a second after SIGTERM"
    exit_times+=("$((($(date +%s%N) - sent_at) / 1000000)) ms")
    local status=0
    wait "$host_pid" || status=$?
    [ "$status" -eq 0 ] || fail "$host exited with $status: $(cat "$work/host.err")"
    if grep -E '^(Q[A-Za-z]+(::~?[A-Za-z]+)*[:(]|qt\.)' "$work/host.err"; then
        fail "$host wrote Qt messages"
    fi
}

# Trace lines whose field $1 (1 class, 2 accessible name, 3 text, 9 object name) equals $2.
rows() { awk -F'\t' -v f="$1" -v v="$2" '$f == v' "$trace"; }
shows() { [ -n "$(rows "$1" "$2")" ]; }
# Waits up to ten seconds until the trace has a line whose field $1 equals $2.
wait_for() { retry shows "$1" "$2" || fail "the view never showed \"$2\""; }
# The screen rectangle "X Y WIDTH HEIGHT" of the first widget whose field $1 equals $2, once it
# has stood still for half a second (over three trace intervals): the host may still be placing
# the view, or a scroll may still be under way.
settled_rectangle() {
    local rectangle last="" still=0
    for _ in $(seq 100); do
        rectangle="$(rows "$1" "$2" | awk -F'\t' 'NR == 1 {print $5, $6, $7, $8}')"
        [ -n "$rectangle" ] || fail "no \"$2\" in the view"
        if [ "$rectangle" = "$last" ]; then still=$((still + 1)); else still=0 last="$rectangle"; fi
        [ "$still" -ge 5 ] && { echo "$rectangle"; return 0; }
        sleep 0.1
    done
    fail "\"$2\" never stood still"
}
centre_y() { rows "$1" "$2" | awk -F'\t' 'NR == 1 {print int($6 + $8 / 2)}'; }
centre_moved_from() { [ "$(centre_y "$2" "$3")" != "$1" ]; }

# Scrolls the card column until the first widget whose field $1 equals $2 lies between the
# fixed top rows (down to "Rückgängig") and the status line. The wheel turns over the column's
# scroll bar at the view's right edge (the view's margins are even: the role caption's left
# margin is also its right one), as a wheel over the cards could turn a slider there.
scroll_to() {
    local top bottom bar_x x y width height
    top="$(rows 2 Rückgängig | awk -F'\t' '{print $6 + $8 + 40}')"
    bottom="$(rows 9 statusText | awk -F'\t' '{print $6 - 20}')"
    bar_x="$(rows 9 roleCaption | awk -F'\t' '{print 2 * $5 + $7 - 7}')"
    for _ in $(seq 10); do
        read -r x y width height <<<"$(settled_rectangle "$1" "$2")"
        [ -n "$y" ] || exit 1
        y=$((y + height / 2))
        [ "$y" -ge "$top" ] && [ "$y" -le "$bottom" ] && return 0
        # Aim at the middle, guessing 60 pixels a wheel step; the next round corrects the guess.
        local steps=$(((y - (top + bottom) / 2) / 60)) button=5
        [ "$steps" -lt 0 ] && steps=$((-steps)) button=4
        xdotool mousemove "$bar_x" $(((top + bottom) / 2)) \
            click --delay 1 --repeat $((steps + 1)) $button
        retry centre_moved_from "$y" "$1" "$2" || fail "the view did not scroll"
    done
    fail "cannot scroll to \"$2\""
}
click() {
    local x y width height
    read -r x y width height <<<"$(settled_rectangle "$1" "$2")"
    [ -n "$y" ] || exit 1
    xdotool mousemove $((x + width / 2)) $((y + height / 2)) click 1
}

# The "Ausgang" field's text; after an edit it shows the committed value again, in German.
output_gain() { rows 9 "Ausgang field" | cut -f3; }
output_gain_is() { [ "$(output_gain)" = "$1" ]; }

# The plug-in's gain in dB: the RMS level of its output over one second (four metronome beats)
# less that of the metronome recorded in the same file, so a period the recorder misses on a
# busy machine drops out of both. The first half second is left out: the recorder may start late.
plugin_gain() {
    rm -f "$work/out.wav"
    timeout 20 jack_rec -f "$work/out.wav" -d 2 -b 24 metro:240_bpm "$client:out_l" \
        "$client:out_r" >/dev/null 2>&1 </dev/null || fail "jack_rec failed"
    sox "$work/out.wav" -n trim 0.5 1 stats 2>&1 | awk '/^RMS lev dB/ {print ($6 + $7) / 2 - $5}'
}

# Master role, nothing connected to the input.
start_host
wait_for 3 "Audiofluss aktiv · Eingang ist still"
wait_for 3 "06  MASTER-SUMME · STEREO · TRUE PEAK"
wait_for 3 "03  MASTERING-VORSCHLAG"
import -window root "$shots/$host-master.png"

# Typed output gain and its undo, heard at the output.
jack_connect metro:240_bpm "$client:in_l"
jack_connect metro:240_bpm "$client:in_r"
wait_for 3 "Signal aus der DAW kommt an"
output_gain_is 0,0 || fail "the output gain starts at $(output_gain)"
before="$(plugin_gain)"
scroll_to 9 "Ausgang field"
click 9 "Ausgang field"
xdotool key ctrl+a type -- -6
xdotool key Return
retry output_gain_is -6,0 || fail "the typed output gain shows as $(output_gain)"
lowered="$(plugin_gain)"
differs_by "$lowered" "$before" -6 ||
    fail "output gain -6 dB: the plug-in's gain $before dB became $lowered dB"
retry test "$(rows 2 Rückgängig | cut -f4)" = 1 || fail "\"Rückgängig\" never became available"
click 2 Rückgängig
retry output_gain_is 0,0 || fail "after \"Rückgängig\" the output gain shows as $(output_gain)"
restored="$(plugin_gain)"
differs_by "$restored" "$before" 0 ||
    fail "after \"Rückgängig\": the plug-in's gain $restored dB, before $before dB"

# Three wheel notches over the "Ausgang" slider scroll the column and leave the gain alone.
scroll_to 9 "Ausgang field"
settled_rectangle 9 "Ausgang field" >/dev/null
field_y="$(centre_y 9 "Ausgang field")"
read -r x y width height <<<"$(rows 2 Ausgang | awk -F'\t' '$1 == "QSlider" {print $5, $6, $7, $8}')"
[ -n "$y" ] || fail "no \"Ausgang\" slider in the view"
xdotool mousemove $((x + width / 2)) $((y + height / 2)) click --delay 50 --repeat 3 5
retry centre_moved_from "$field_y" 9 "Ausgang field" ||
    fail "the wheel over the \"Ausgang\" slider did not scroll the column"
settled_rectangle 9 "Ausgang field" >/dev/null
output_gain_is 0,0 || fail "the wheel over the slider set the output gain to $(output_gain)"
scroll_to 9 "Ausgang field"

# SIGTERM while a slider is dragged: the "Ausgang" slider lies between its title and its field,
# and its knob sits in the middle at 0 dB.
read -r field_left knob_y <<<"$(rows 9 "Ausgang field" | awk -F'\t' '{print $5, $6 + int($8 / 2)}')"
label_right="$(rows 3 Ausgang |
    awk -F'\t' -v y="$knob_y" '$1 == "QLabel" && $6 <= y && y < $6 + $8 {print $5 + $7}')"
[ -n "$label_right" ] || fail "no title \"Ausgang\" beside its field"
knob_x=$(((label_right + field_left) / 2))
xdotool mousemove "$knob_x" "$knob_y" mousedown 1 mousemove_relative 12 0
output_gain_moved() { ! output_gain_is 0,0; }
retry output_gain_moved || fail "dragging the slider did not move the output gain"
stop_host
xdotool mouseup 1

# Stem role: through the host's control option, or a click on the role picker in jalv.qt5.
start_host pluginRole=1
# The signal line changes only after the view has polled the running plug-in for a while: by
# then the host has embedded and placed the view, so the trace's rectangles hold.
wait_for 3 "Audiofluss aktiv · Eingang ist still"
[ "$host" = jalv.qt5 ] && click 3 "Stem / Einzelspur"
wait_for 3 "03  KLANG-VORSCHLAG FÜR DIESE SPUR"
if awk -F'\t' '$3 ~ /^06  /' "$trace" | grep -q .; then fail "card 06 shows in the Stem role"; fi
import -window root "$shots/$host-stem.png"
stop_host
echo "$host: plug-in gain $before dB, $lowered dB at -6 dB, $restored dB after undo;" \
    "exits after SIGTERM (mid-drag, then idle) within ${exit_times[*]}"
