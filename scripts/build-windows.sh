#!/usr/bin/env bash
# Cross-builds the 64-bit Windows VST3 module, zeqgrit-host.exe and zeqgrit-editor-shot.exe with
# MinGW-w64 into build-win/:
#   build-win/ZeqGrit_artefacts/Release/VST3/Zeq-Grit.vst3   (Contents/x86_64-win/Zeq-Grit.vst3)
#   build-win/zeqgrit-host.exe
#   build-win/zeqgrit-editor-shot.exe   (the editor drawn headless, for the checks under Wine)
# Installs what is missing, and on the first run builds static MinGW libpng and libjpeg from
# Debian's source packages (kept in build-win/deps, so later runs only rebuild what changed).
# JOBS sets the parallel jobs (default: all cores); ZEQGRIT_WINDOWS_BUILD_DIR the build folder.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=${JOBS:-$(nproc)}
out=${ZEQGRIT_WINDOWS_BUILD_DIR:-build-win}
toolchain=cmake/mingw-w64-x86_64.cmake

bash scripts/windows/install-packages.sh
bash scripts/windows/build-deps.sh "$out/deps" "$toolchain" "$jobs"

cmake -S . -B "$out" -G Ninja --toolchain "$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DZEQGRIT_BUILD_TESTS=OFF -DZEQGRIT_BUILD_TOOLS=ON > /dev/null
cmake --build "$out" -j "$jobs" --target ZeqGrit_VST3 zeqgrit-host zeqgrit-editor-shot

echo "Windows module: $(pwd)/$out/ZeqGrit_artefacts/Release/VST3/Zeq-Grit.vst3"
echo "Windows host:   $(pwd)/$out/zeqgrit-host.exe"
echo "Editor shots:   $(pwd)/$out/zeqgrit-editor-shot.exe"
