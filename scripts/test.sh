#!/usr/bin/env bash
# Installs what is missing, builds everything (plug-in, tools, tests, benchmarks) and runs every
# test through ctest. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh

jobs=${JOBS:-$(nproc)}
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

# Every image of both sets as the editor loads them, for a person to judge: build/contact-sheet.png.
./build/zeqgrit-contact-sheet > /dev/null

# The audio road again, built with clang's RealtimeSanitizer: any lock or allocation reached from
# processBlock or a capture's process is an error there.
cmake -S . -B build-rtsan -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_COMPILER=clang-22 -DCMAKE_CXX_COMPILER=clang++-22 -DZEQGRIT_RTSAN=ON
cmake --build build-rtsan -j "$jobs" --target zeqgrit-tests-road
ctest --test-dir build-rtsan --output-on-failure -L road
