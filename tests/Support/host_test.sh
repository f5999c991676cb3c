# shellcheck shell=bash
# Sourced by the shell tests that drive real hosts: every process they start is tracked by pid
# and stopped when the test exits (newest first, so a server outlives its clients), a JACK
# dummy server runs under a unique name and, for views, a private X display on a free number;
# levels are compared in dB. Needs `set -euo pipefail` and the variable `work`, a private
# temporary folder, which the cleanup removes.
: "${work:?a private temporary folder}"

# Records a started process, one pid a line (also from subshells).
started() { echo "$1" >>"$work/pids"; }

stop_started() {
    if [ -f "$work/pids" ]; then
        for pid in $(tac "$work/pids"); do
            kill "$pid" 2>/dev/null || continue
            for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
            kill -KILL "$pid" 2>/dev/null || true
        done
    fi
    rm -rf "$work"
}
trap stop_started EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }
# Runs a command until it succeeds, at most ten seconds.
retry() { for _ in $(seq 100); do "$@" >/dev/null 2>&1 && return 0; sleep 0.1; done; return 1; }

# Starts jackd on the dummy driver (48 kHz, 256 frames) under a unique name, points this
# shell's JACK clients at it and waits until it accepts clients.
start_jack_dummy_server() {
    local server="kovix-test-$$-$RANDOM"
    jackd --no-realtime -n "$server" -d dummy -r 48000 -p 256 >"$work/jackd.log" 2>&1 &
    started $!
    export JACK_DEFAULT_SERVER="$server" JACK_NO_START_SERVER=1
    retry jack_lsp || fail "the JACK server did not start: $(cat "$work/jackd.log")"
}
has_port() { jack_lsp | grep -qx "$1"; }

# Starts Xvfb on the first free display number (Xvfb picks it and reports it when ready),
# exports DISPLAY, and gives Qt and GTK a private runtime folder. $1: the screen, WxHxD.
start_x_display() {
    mkfifo "$work/display-number"
    Xvfb -displayfd 3 -screen 0 "$1" -nolisten tcp 3>"$work/display-number" \
        >"$work/xvfb.log" 2>&1 &
    started $!
    local number
    read -r -t 10 number <"$work/display-number" ||
        fail "Xvfb did not start: $(cat "$work/xvfb.log")"
    export DISPLAY=":$number"
    mkdir -m 700 "$work/runtime"
    export XDG_RUNTIME_DIR="$work/runtime" NO_AT_BRIDGE=1
}

# Succeeds when level $1 lies $3 dB above level $2, within 0.3 dB.
differs_by() {
    awk -v a="$1" -v b="$2" -v d="$3" 'BEGIN {x = a - b - d; exit !(x > -0.3 && x < 0.3)}'
}
