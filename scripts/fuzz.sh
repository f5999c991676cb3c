#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, AddressSanitizer and UndefinedBehaviorSanitizer, and
# runs each for a bounded time on a copy of its seed corpus, so the repository stays clean.
# Exits non-zero on a crash, a leak, a hang or a broken invariant.
set -euo pipefail
cd "$(dirname "$0")/.."

# Seconds per fuzzer: the CI budget is split between them.
seconds=${KM_FUZZ_SECONDS:-30}
build=build-fuzz
# name:seed corpus:dictionary (the dictionary may be empty)
fuzzers=(
  "session_fuzzer:tests/Fuzz/corpus/session:tests/Fuzz/session.dict"
  "engine_fuzzer:tests/Fuzz/corpus/engine:"
)

# Unity batches, as in scripts/test.sh: a batch of sources parses the shared headers once.
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_UNITY_BUILD=ON -DKM_FUZZ=ON -DKM_BENCH=OFF -DKM_SANITIZE=address,undefined \
  -DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link

targets=()
for entry in "${fuzzers[@]}"; do targets+=("${entry%%:*}"); done
cmake --build "$build" --target "${targets[@]}"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
for entry in "${fuzzers[@]}"; do
  IFS=: read -r name corpus dictionary <<<"$entry"
  echo "== $name for ${seconds} s"
  mkdir -p "$work/$name/corpus" "$work/$name/artifacts"
  cp -r "$corpus/." "$work/$name/corpus/"
  "$build/tests/Fuzz/$name" -max_total_time="$seconds" -timeout=10 ${dictionary:+-dict="$dictionary"} \
    -artifact_prefix="$work/$name/artifacts/" -print_final_stats=1 "$work/$name/corpus" \
    || { echo "$name failed; reproducer:"; ls "$work/$name/artifacts"; \
         cp -r "$work/$name/artifacts" "$build/$name-artifacts"; \
         echo "kept in $build/$name-artifacts"; exit 1; }
done
