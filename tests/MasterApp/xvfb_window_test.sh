#!/usr/bin/env bash
# The real program on a virtual X screen: waits for its window, saves a screenshot of the screen,
# checks the window's title and size, sends Ctrl+Q and expects exit status 0.
set -euo pipefail
binary=$1
shot=$2
mkdir -p "$(dirname "$shot")"
runtime=$(mktemp -d /tmp/kovix-XXXXXX) # under /tmp: a socket path holds 107 bytes
chmod 700 "$runtime"
trap 'rm -rf "$runtime"' EXIT

XDG_RUNTIME_DIR=$runtime TMPDIR=$runtime xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
    set -euo pipefail
    "$0" &
    app=$!
    window=$(timeout 20 xdotool search --sync --name "^K\.O\.V\.I\.X\. Master$" | head -1)
    sleep 1
    eval "$(xdotool getwindowgeometry --shell "$window")"
    echo "window $WIDTH x $HEIGHT"
    [ "$WIDTH" -eq 1040 ] && [ "$HEIGHT" -eq 880 ]
    import -window root "$1"
    # No window manager runs: give the window the keyboard focus directly, then type.
    xdotool windowfocus --sync "$window"
    xdotool key ctrl+q
    for _ in $(seq 100); do kill -0 $app 2>/dev/null || break; sleep 0.1; done
    wait $app
    echo "exit status $?"
' "$binary" "$shot"
colours=$(convert "$shot" -format %k info:)
echo "screenshot $shot with $colours colours"
[ "$colours" -gt 50 ]
