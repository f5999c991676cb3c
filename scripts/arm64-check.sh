#!/usr/bin/env bash
# Compiles every engine source, with the denormal guard it shares with the platform layer, for
# 64-bit Arm with clang (syntax and warnings only, no code), so nothing x86-only slips into the
# engine outside its guarded fast paths. Needs the arm64 libstdc++ and libc headers
# (libstdc++-12-dev-arm64-cross).
set -euo pipefail
cd "$(dirname "$0")/.."

engine=Shared/MasterDSP
flags=(--target=aarch64-linux-gnu -std=c++20 -fsyntax-only -Wall -Wextra -Werror
       -I"$engine" -I"$engine/Measure" -I"$engine/Kernel" -I"$engine/Transport"
       -IPlatform/Denormals)
find "$engine" -name '*.cpp' -print0 | sort -z \
  | xargs -0 -n 1 -P "$(nproc)" clang++ "${flags[@]}"
echo "engine compiles for aarch64: $(find "$engine" -name '*.cpp' | wc -l) sources"
