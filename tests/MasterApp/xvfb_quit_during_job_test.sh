#!/usr/bin/env bash
# The real program on a virtual X screen, quit with Ctrl+Q while it opens a package whose song
# takes long to decode (eight hours of ADTS AAC, counted as the package opens): the program ends
# within 10 s (a bound that catches a hang; the end has bounded waits of its own), and a launch
# made once its window has closed opens a window of its own with its package, instead of handing
# the package to the instance that is ending.
set -euo pipefail
binary=$1
work=$(mktemp -d /tmp/kovix-XXXXXX) # under /tmp: a socket path holds 107 bytes
chmod 700 "$work"
trap 'rm -rf "$work"' EXIT

ffmpeg -v error -f lavfi -i anullsrc=r=44100:cl=stereo -t 60 -c:a aac -b:a 16k -f adts \
    "$work/minute.aac"
mkdir -p "$work/Lang.koviproject/Audio" "$work/Kurz.koviproject" "$work/runtime"
chmod 700 "$work/runtime"
for _ in $(seq 480); do cat "$work/minute.aac"; done >"$work/Lang.koviproject/Audio/Stereo.aac"
echo '{"format": 1, "session": {}, "stereoFile": "Stereo.aac"}' \
    >"$work/Lang.koviproject/Project.json"
echo '{"format": 1, "session": {"targetRMS": -11}}' >"$work/Kurz.koviproject/Project.json"

XDG_RUNTIME_DIR=$work/runtime xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
    set -euo pipefail
    binary=$0 work=$1
    # Waits up to $1 tenths of a second for the command after it to succeed.
    within() {
        local tenths=$1
        shift
        for _ in $(seq "$tenths"); do "$@" && return 0; sleep 0.1; done
        "$@"
    }
    # A sanitizer build checks for leaks as it exits, which takes seconds on a loaded machine
    # and is not what this measures.
    ASAN_OPTIONS=${ASAN_OPTIONS:-}:detect_leaks=0 KOVIX_VIEW_TRACE=$work/first.tsv \
        "$binary" "$work/Lang.koviproject" &
    first=$!
    window=$(timeout 30 xdotool search --sync --pid $first --name "^K\.O\.V\.I\.X\. Master$" |
        head -1)
    within 300 grep -q "Projekt und Audiodateien öffnen" "$work/first.tsv" 2>/dev/null ||
        { echo "the opening job never showed"; exit 1; }

    # No window manager runs: give the window the keyboard focus directly, then type.
    xdotool windowfocus --sync "$window"
    start=$(date +%s%N)
    xdotool key ctrl+q
    within 50 bash -c "! xwininfo -id $window 2>/dev/null | grep -q IsViewable" ||
        { echo "the window did not close"; exit 1; }
    KOVIX_VIEW_TRACE=$work/second.tsv "$binary" "$work/Kurz.koviproject" &
    second=$!

    if ! within 100 bash -c "! kill -0 $first 2>/dev/null"; then
        echo "the first instance still ran 10 s after Ctrl+Q"
        kill -KILL $first $second 2>/dev/null || true
        exit 1
    fi
    status=0
    wait $first || status=$?
    ended=$((($(date +%s%N) - start) / 1000000))
    echo "the first instance ended $ended ms after Ctrl+Q, exit status $status"

    opened=0
    within 300 grep -q "Projekt geladen" "$work/second.tsv" 2>/dev/null && opened=1
    running=0
    kill -0 $second 2>/dev/null && running=1
    echo "the later launch runs: $running, opened its package: $opened"
    kill -TERM $second 2>/dev/null || true
    wait $second || true
    [ "$status" -eq 0 ] && [ "$running" -eq 1 ] && [ "$opened" -eq 1 ]
' "$binary" "$work"
