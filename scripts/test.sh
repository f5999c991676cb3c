#!/usr/bin/env bash
# Installs what is needed, checks that every source compiles on its own, builds KOVIXMaster and
# runs every test: the unit tests once, under AddressSanitizer + UndefinedBehaviorSanitizer; the
# optimised build with the benchmarks and the tests that need uninstrumented code or guard what
# ships (the plug-in in real hosts, the real programs, the complete allocation counts of the
# real-time tests, the bit-identity hashes); the concurrency tests under ThreadSanitizer; and a
# bounded run of each fuzzer.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

jobs=$(nproc)
summary=$(mktemp)
trap 'rm -f "$summary"' EXIT

# Runs ctest and keeps its closing line, so the script can end with one total.
run_ctest() {
    ctest "$@" --output-on-failure -j "$jobs" --no-tests=error | tee -a "$summary"
}

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
# Leaks inside third-party libraries (libjack's metadata store, D-Bus) are named in one file;
# leak checking itself stays on.
export LSAN_OPTIONS="suppressions=$PWD/tests/Support/lsan-third-party.supp"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1

# Unity batches: most of a source's compile time is parsing the Qt, GoogleTest and standard
# headers, which a batch of sources then parses once. In a batch every source is an included file,
# so GCC's warning about file-local types in classes defined in headers would name sources; it
# stays on in ordinary builds, where it sees real headers. Line tables only (-g1): enough for
# sanitizer reports and backtraces, at a fraction of the compile time of full debug information.
# The sanitizer builds use -O1, as sanitizers advise.
unity=(-DCMAKE_UNITY_BUILD=ON -DCMAKE_CXX_FLAGS=-Wno-subobject-linkage)
optimised=("${unity[@]}" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG")
sanitized=("${unity[@]}" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG")

# The builds below batch sources; the README's plain build does not.
echo "== every source on its own, without unity batches (syntax only)"
bash scripts/standalone-check.sh

# The optimised build compiles no unit tests: they run once, in the sanitizer build below (see
# tests/CMakeLists.txt).
echo "== plain build: benchmarks, real hosts, real programs, real-time tests, bit identity"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${optimised[@]}" -DKM_UNIT_TESTS=OFF
cmake --build build -j "$jobs"
run_ctest --test-dir build

echo "== AddressSanitizer + UndefinedBehaviorSanitizer: every test"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${sanitized[@]}" \
    -DKM_SANITIZE=address,undefined
cmake --build build-asan -j "$jobs"
run_ctest --test-dir build-asan

echo "== ThreadSanitizer (concurrency tests)"
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${sanitized[@]}" \
    -DKM_SANITIZE=thread
cmake --build build-tsan -j "$jobs" --target concurrency_tests
run_ctest --test-dir build-tsan -R 'Concurrency'

if [ -f scripts/fuzz.sh ]; then
    echo "== fuzzers"
    bash scripts/fuzz.sh
fi

echo "== engine for 64-bit Arm (clang, syntax only)"
bash scripts/arm64-check.sh

# One closing line over every ctest run above (a failure has already stopped the script).
passed=$(grep -oE 'tests passed, [0-9]+ tests failed out of [0-9]+' "$summary" | awk '{sum += $NF} END {print sum + 0}')
echo "tests: $passed passed, 0 failed"
