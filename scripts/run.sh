#!/usr/bin/env bash
# Builds and starts the KOVIXMaster application on Debian 12, and builds the LV2 plug-in bundle
# (with its view) beside it; project packages (*.koviproject folders) may follow as arguments.
# Installs only what building and running need (scripts/install-deps.sh --run; as a normal user
# it prints the one sudo command when something is missing). Builds into build-run/, apart from
# the test builds. Without a display it runs the window on a virtual screen (Xvfb) for a few
# seconds, saves a screenshot and prints its path.
#
# Usage: bash scripts/run.sh [project.koviproject ...]   (KM_BUILD_JOBS=N caps parallel compiles)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-run"

if [ ! -f "$build/build.ninja" ]; then
    echo "First run: the Debian packages that building and running need are checked and, if"
    echo "missing, installed; then the whole program is compiled, which takes some minutes (about"
    echo "5 to 20, depending on the machine). Later runs only rebuild what changed."
fi
bash "$root/scripts/install-deps.sh" --run
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKM_TESTS=OFF \
    -DKM_BENCH=OFF -DKM_LV2_INSTALL_DIR="$HOME/.lv2" >/dev/null
# Ninja prints its progress ([done/total]) on each line.
cmake --build "$build" -j "${KM_BUILD_JOBS:-$(nproc)}" --target kovixmaster kovixmaster_lv2 kovixmaster_view
app="$build/App/MasterApp/kovixmaster"
echo
echo "LV2 plug-in bundle (with its view): $build/lv2/kovixmaster.lv2"
echo "To let hosts (Ardour, Carla, jalv) find it, install it into ~/.lv2:"
echo "  cmake --install \"$build\" --component lv2"
echo

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    exec "$app" "$@"
fi

echo "No display found (DISPLAY and WAYLAND_DISPLAY are empty): running the window under Xvfb."
shot="$build/screenshots/kovixmaster-window.png"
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
