#!/usr/bin/env bash
# Installs what is missing, builds the plug-in (Release) into build/, installs the bundle into
# ~/.vst3 and renders a few seconds of its own test chord through the installed bundle.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh

jobs=${JOBS:-$(nproc)}
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$jobs" --target ZeqGrit_VST3 zeqgrit-host

bundle=build/ZeqGrit_artefacts/Release/VST3/Zeq-Grit.vst3
installed="$HOME/.vst3/Zeq-Grit.vst3"
mkdir -p "$HOME/.vst3"
rm -rf "$installed"
cp -R "$bundle" "$installed"

./build/zeqgrit-host render "$installed" --out build/demo.wav --seconds 4 --set "Chord Test=on" > /dev/null

echo "Plug-in: $installed"
echo "Demo:    $(pwd)/build/demo.wav"
