#!/usr/bin/env bash
# jalv, a real JACK host, runs the bundle's plug-ins on a JACK dummy server this test starts
# under a unique name (stopped by pid): both plug-ins load and process a metronome, JACK
# reports their latency (240 frames at 48 kHz), a control value given with -c holds, and
# `jalv -l` restores a saved session from a state folder while wrong-typed, oversized and
# invalid-JSON state folders change nothing and crash nothing (in sanitizer builds too, where
# the plug-in's caught exception passes through the preloaded runtime).
#
# Usage: jalv_jack_test.sh BUNDLE_FOLDER [HOST_ENVIRONMENT]
# HOST_ENVIRONMENT: variable assignments for jalv (the sanitizer runtime in sanitizer builds).
set -euo pipefail
export LV2_PATH="$1"
read -r -a host_environment <<<"${2:-}"
work="$(mktemp -d)"
# shellcheck source=../Support/host_test.sh
source "$(dirname "$0")/../Support/host_test.sh"

start_jack_dummy_server
jack_metro -n metro -b 240 -f 1000 -A 0.1 -D 100 </dev/null >/dev/null 2>&1 &
started $!
retry has_port metro:240_bpm || fail "no metronome"

reports_latency() { jack_lsp -l "$1" | grep -q "playback latency = \[ 240 240 \]"; }

# Runs jalv as client $1 for plug-in $2 (further jalv options after), records a second of its
# output while the metronome plays into it, stops it through end of input and prints the
# output's peak level in dB. Fails when jalv does not come up or does not exit cleanly.
peak_through_jalv() {
    local client="$1" uri="$2"
    shift 2
    mkfifo "$work/$client.in"
    env "${host_environment[@]}" jalv -x -n "$client" "$@" "$uri" <"$work/$client.in" >"$work/$client.log" 2>&1 &
    local jalv_pid=$!
    sleep 600 >"$work/$client.in" & # holds jalv's input open; ending it is end of input
    local holder_pid=$!
    started "$jalv_pid"
    started "$holder_pid"
    local outputs=("$client:out_l" "$client:out_r") inputs=("$client:in_l" "$client:in_r")
    [[ "$uri" == *mono ]] && outputs=("$client:out") inputs=("$client:in")
    retry has_port "${outputs[0]}" || fail "jalv did not start $uri: $(cat "$work/$client.log")"
    for port in "${inputs[@]}"; do jack_connect metro:240_bpm "$port"; done
    # JACK reports the plug-in's latency only after jalv ran it; until then the output ports
    # may still hold a recycled buffer of an earlier client's output, which is not this run's.
    retry reports_latency "${outputs[0]}" || fail "jalv never ran $uri: $(cat "$work/$client.log")"
    timeout 20 jack_rec -f "$work/$client.wav" -d 1 -b 24 "${outputs[@]}" >/dev/null 2>&1 </dev/null ||
        fail "jack_rec failed for $client"
    jack_lsp -l "${outputs[0]}" >"$work/$client.latency" # after a second of running, surely reported
    kill "$holder_pid"
    wait "$jalv_pid" || fail "jalv did not exit cleanly for $client: $(cat "$work/$client.log")"
    sox "$work/$client.wav" -n stats 2>&1 | awk '/^Pk lev dB/ {print $4}'
}

# A state folder as lilv writes it, holding only the plug-in's own state (no port values), so
# whatever changes comes from the plug-in's restore.
state_folder() {
    local folder="$work/$1" body="$2"
    mkdir -p "$folder"
    cat >"$folder/manifest.ttl" <<TTL
@prefix lv2: <http://lv2plug.in/ns/lv2core#> .
@prefix pset: <http://lv2plug.in/ns/ext/presets#> .
@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .
<state.ttl> a pset:Preset ; lv2:appliesTo <urn:kovixmaster:master:stereo> ; rdfs:seeAlso <state.ttl> .
TTL
    cat >"$folder/state.ttl" <<TTL
@prefix atom: <http://lv2plug.in/ns/ext/atom#> .
@prefix lv2: <http://lv2plug.in/ns/lv2core#> .
@prefix pset: <http://lv2plug.in/ns/ext/presets#> .
@prefix rdf: <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .
@prefix state: <http://lv2plug.in/ns/ext/state#> .
@prefix xsd: <http://www.w3.org/2001/XMLSchema#> .
<> a pset:Preset ; lv2:appliesTo <urn:kovixmaster:master:stereo> ; state:state [ $body ] .
TTL
    echo "$folder"
}
session() { printf '"%s"^^xsd:base64Binary' "$(printf '%s' "$1" | base64 -w0)"; }

stereo=urn:kovixmaster:master:stereo
base="$(peak_through_jalv kx_stereo "$stereo")"
grep -q "playback latency = \[ 240 240 \]" "$work/kx_stereo.latency" ||
    fail "latency: $(cat "$work/kx_stereo.latency")"
awk -v p="$base" 'BEGIN {exit !(p > -25 && p < -15)}' || fail "stereo output peak $base dB"
mono="$(peak_through_jalv kx_mono urn:kovixmaster:master:mono)"
differs_by "$mono" "$base" 0 || fail "mono output peak $mono dB, stereo $base dB"
# A control value the host sets before the first run (after restoring the bundle's defaults).
lowered="$(peak_through_jalv kx_lowered "$stereo" -c makeup=-6)"
differs_by "$lowered" "$base" -6 || fail "-c makeup=-6: peak $lowered dB, without it $base dB"

# A session whose output gain is 6 dB; its other fields take their new-session values.
chain='"input":0,"low":0,"high":0,"threshold":-18,"ratio":1.5,"makeup":6,"ceiling":-1,"mix":100,"bypass":0'
raised="{\"settings\":{$chain},\"eq\":[{\"frequency\":1000}]}"
good="$(state_folder good "<urn:kovixmaster:state:KMSession> $(session "$raised")")"
restored="$(peak_through_jalv kx_good "$stereo" -l "$good")"
differs_by "$restored" "$base" 6 || fail "restored session: peak $restored dB, without state $base dB"

wrong="$(state_folder wrong '<urn:kovixmaster:state:KMSession> 6 ; <urn:kovixmaster:state:KMParameters> "0 0 0 -18 1.5 6 -1 100 0"')"
peak="$(peak_through_jalv kx_wrong "$stereo" -l "$wrong")"
differs_by "$peak" "$base" 0 || fail "wrong-typed state changed the output: $peak dB"

big="${raised%\}}$(head -c 3000000 /dev/zero | tr '\0' ' ')}" # the same session, made too large
oversized="$(state_folder oversized "<urn:kovixmaster:state:KMSession> $(session "$big")")"
peak="$(peak_through_jalv kx_oversized "$stereo" -l "$oversized")"
differs_by "$peak" "$base" 0 || fail "oversized state changed the output: $peak dB"
invalid="$(state_folder invalid "<urn:kovixmaster:state:KMSession> $(session '{"settings":{"makeup":6},')")"
peak="$(peak_through_jalv kx_invalid "$stereo" -l "$invalid")"
differs_by "$peak" "$base" 0 || fail "invalid JSON state changed the output: $peak dB"
echo "jalv: stereo $base dB, mono $mono dB, restored $restored dB; latency 240 frames"
