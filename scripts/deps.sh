#!/usr/bin/env bash
# Installs what building and testing need on a fresh Debian 12 machine, and nothing that is
# already there. Run as root or with sudo available.
set -euo pipefail

packages=(
    cmake ninja-build g++ pkg-config patch
    juce-modules-source juce-modules-source-data
    libasound2-dev libfreetype-dev libx11-dev x11proto-dev libxext-dev libxinerama-dev
    libxrandr-dev libxcursor-dev libxrender-dev libpng-dev libjpeg62-turbo-dev zlib1g-dev
    nlohmann-json3-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    python3 python3-numpy python3-cairo
    clang-22 libclang-rt-22-dev
    ardour
)

if [ "${1:-}" = "--with-extras" ]; then
    shift
    packages+=("$@")
fi

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

sudo_cmd=()
if [ "$(id -u)" != 0 ]; then
    sudo_cmd=(sudo)
fi

echo "Installing: ${missing[*]}"
"${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
"${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
