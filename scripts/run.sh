#!/usr/bin/env bash
# Starts the KOVIXMaster application on a fresh Debian 12 machine (as root): installs what is
# needed, builds and starts it; project packages (*.koviproject folders) may follow as arguments.
# Without a display it says so, runs the window on a virtual screen (Xvfb) for a few seconds,
# saves a screenshot and prints its path.
#
# Usage: bash scripts/run.sh [project.koviproject ...]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

bash "$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build" -G Ninja >/dev/null
cmake --build "$root/build" -j "$(nproc)" --target kovixmaster
app="$root/build/App/MasterApp/kovixmaster"

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    exec "$app" "$@"
fi

echo "No display found (DISPLAY and WAYLAND_DISPLAY are empty): running the window under Xvfb."
shot="$root/build/screenshots/kovixmaster-window.png"
mkdir -p "$(dirname "$shot")"
runtime="$(mktemp -d)"
chmod 700 "$runtime"
trap 'rm -rf "$runtime"' EXIT
XDG_RUNTIME_DIR="$runtime" xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
    set -euo pipefail
    app=$1 shot=$2
    shift 2
    "$app" "$@" &
    pid=$!
    timeout 30 xdotool search --sync --name "^K\.O\.V\.I\.X\. Master$" >/dev/null
    sleep 3 # let a project given as an argument open
    import -window root "$shot"
    kill -TERM "$pid"
    wait "$pid" || true
' bash "$app" "$shot" "$@"
echo "Screenshot of the window: $shot"
