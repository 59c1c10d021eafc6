#!/usr/bin/env bash
# Cross-builds the 64-bit Windows module (scripts/build-windows.sh), brings the Linux build that it
# is compared with up to date, and runs the Windows checks through ctest (label "windows"): the
# module's exports and imports, and under Wine (headless, in a fresh prefix inside build-win) the
# Windows zeqgrit-host's view of the module and its renders against the Linux build's, and the
# editor as the Windows zeqgrit-editor-shot draws it against the Linux drawing.
# JOBS sets the parallel jobs (default: all cores).
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=${JOBS:-$(nproc)}

bash scripts/build-windows.sh
if [ -f scripts/deps.sh ]; then
    bash scripts/deps.sh
fi

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build build -j "$jobs" --target ZeqGrit_VST3 zeqgrit-host zeqgrit-editor-shot
ZEQGRIT_REQUIRE_WINDOWS=1 ctest --test-dir build -L windows --no-tests=error --output-on-failure
