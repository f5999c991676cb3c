#!/usr/bin/env bash
# Compiles every source of every target (libraries, application, plug-in, tests, benchmarks) on
# its own, without unity batches and syntax only. The CI builds in unity batches, where a source
# can lean on an include or a name of a source batched with it; the plain build
# (`cmake -S . -B build`) has no batches, so such a source breaks it. Only moc's output is
# generated first; nothing is built or linked.
#
# Usage: bash scripts/standalone-check.sh [build folder, default build-alone]   (KM_BUILD_JOBS=N)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
mkdir -p "${1:-$root/build-alone}"
build="$(cd "${1:-$root/build-alone}" && pwd)"
jobs=${KM_BUILD_JOBS:-$(nproc)}

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_UNITY_BUILD=OFF >/dev/null
ninja_targets() { ninja -C "$build" -t targets all | awk -F': ' "$1" ; }
# Ninja's own commands for the given outputs, without the steps they depend on.
commands_of() { xargs ninja -C "$build" -t commands -s; }

# Moc's output, which sources include. Through Ninja, each moc step would first build and link
# the libraries its target links (so that moc reruns when they change).
ninja_targets '$1 ~ /^[^\/].*_autogen\/timestamp$/ {print $1}' | commands_of \
  | xargs -d '\n' -n 1 -P "$jobs" bash -c 'eval "$1" >/dev/null' moc
# Each object's compile command, without its dependency file, syntax only; the sources that moc
# and rcc generate are left out.
ninja_targets '$2 ~ /^(C|CXX)_COMPILER__/ {print $1}' | commands_of \
  | grep -F -- " -c $root/" | grep -vF -- " -c $build/" \
  | sed -E 's/ -MD -MT [^ ]+ -MF [^ ]+//' >"$build/syntax-commands.txt"
(cd "$build" && xargs -d '\n' -n 1 -P "$jobs" bash -c 'eval "$1 -fsyntax-only"' syntax \
  <syntax-commands.txt)
echo "every source compiles on its own: $(wc -l <"$build/syntax-commands.txt") sources"
