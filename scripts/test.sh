#!/usr/bin/env bash
# Installs what is missing, builds everything (plug-in, tools, tests, benchmarks) and runs every
# test through ctest. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh

jobs=${JOBS:-$(nproc)}
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$jobs"

# The 64-bit Windows module from the same sources, remade every run so that the Wine tests compare
# it with the Linux build of the same commit.
JOBS=$jobs bash scripts/build-windows.sh

ZEQGRIT_REQUIRE_WINDOWS=1 ctest --test-dir build --output-on-failure -j "$jobs"

# Every image of both sets as the editor loads them, for a person to judge: build/contact-sheet.png.
./build/zeqgrit-contact-sheet > /dev/null

# The audio road again, built with clang's RealtimeSanitizer: any lock or allocation reached from
# processBlock or a capture's process is an error there.
cmake -S . -B build-rtsan -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_COMPILER=clang-22 -DCMAKE_CXX_COMPILER=clang++-22 -DZEQGRIT_RTSAN=ON
cmake --build build-rtsan -j "$jobs" --target zeqgrit-tests-road
ctest --test-dir build-rtsan --output-on-failure -L road

# The road (once on every lane set), the DSP blocks, the capture runtime with every model and every
# broken file, the host state with its damaged chunks, the presets and the usage file with their
# hostile files, built again with AddressSanitizer and UndefinedBehaviorSanitizer: any report ends
# the test that made it. GCC's, as the release is built: its intrinsics headers read through typed
# pointers, so an intrinsic given a misaligned address shows up too.
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ -DZEQGRIT_ASAN=ON
cmake --build build-asan -j "$jobs" --target zeqgrit-sanitized-tests
UBSAN_OPTIONS=print_stacktrace=1 ctest --test-dir build-asan --output-on-failure -j "$jobs" -L sanitized
