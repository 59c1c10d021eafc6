#!/usr/bin/env bash
# Installs what the Windows cross-build and its Wine tests need on Debian 12, and nothing that is
# already there: the MinGW-w64 compilers and static zlib, Wine, dpkg-dev (to unpack Debian's
# libpng and libjpeg sources), and the build-machine parts of the shared CMake set-up.
set -euo pipefail

packages=(
    cmake ninja-build python3 dpkg-dev patch
    g++-mingw-w64-x86-64 libz-mingw-w64-dev
    juce-modules-source libeigen3-dev nlohmann-json3-dev
)
# Wine with its recommended libraries: it loads some of them on its own at run time.
wine_packages=(wine wine64)

missing_of() {
    local p
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || echo "$p"
    done
}

mapfile -t missing < <(missing_of "${packages[@]}")
mapfile -t missing_wine < <(missing_of "${wine_packages[@]}")

if [ ${#missing[@]} -eq 0 ] && [ ${#missing_wine[@]} -eq 0 ]; then
    exit 0
fi

sudo_cmd=()
if [ "$(id -u)" != 0 ]; then
    sudo_cmd=(sudo)
fi
apt=("${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get)

echo "Installing: ${missing[*]} ${missing_wine[*]}"
"${apt[@]}" update -qq
if [ ${#missing[@]} -gt 0 ]; then
    "${apt[@]}" install -y -qq --no-install-recommends "${missing[@]}"
fi
if [ ${#missing_wine[@]} -gt 0 ]; then
    "${apt[@]}" install -y -qq "${missing_wine[@]}"
fi
