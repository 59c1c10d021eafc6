#!/usr/bin/env bash
# Builds static MinGW-w64 libpng and libjpeg from Debian's own source packages:
#   build-deps.sh DEPS_DIR TOOLCHAIN_FILE [JOBS]
# Installs into DEPS_DIR/prefix. A library that is already there is not built again, so only the
# first build of a Windows build folder pays for this (and needs the network, for the sources).
set -euo pipefail

deps=$(realpath -m "$1")
toolchain=$(realpath "$2")
jobs=${3:-$(nproc)}
prefix="$deps/prefix"
mingw_sysroot=/usr/x86_64-w64-mingw32

sudo_cmd=()
if [ "$(id -u)" != 0 ]; then
    sudo_cmd=(sudo)
fi

built() { [ -f "$prefix/.built-$1" ]; }

if built libpng1.6 && built libjpeg-turbo; then
    exit 0
fi

mkdir -p "$deps/src" "$deps/build" "$prefix"

# apt-get source needs deb-src entries; the machine's own deb entries give the archive to use.
ensure_source_index() {
    local pkg=$1
    if apt-cache showsrc "$pkg" 2>/dev/null | grep -c '^Version:' > /dev/null; then
        return
    fi

    echo "Adding deb-src entries beside the machine's deb entries"
    if [ -f /etc/apt/sources.list.d/debian.sources ]; then
        sed 's/^Types:[[:space:]]*deb[[:space:]]*$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources \
            | "${sudo_cmd[@]}" tee /etc/apt/sources.list.d/zeqgrit-deb-src.sources > /dev/null
    elif grep -qs '^deb ' /etc/apt/sources.list; then
        grep '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' \
            | "${sudo_cmd[@]}" tee /etc/apt/sources.list.d/zeqgrit-deb-src.list > /dev/null
    else
        echo "No Debian deb entries found to derive deb-src entries from" >&2
        exit 1
    fi
    "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
}

# Unpacks the newest version of a source package that the archive can still serve (an index can
# name a security update whose files the mirror does not have) into DEPS_DIR/src/PACKAGE.
fetch_source() {
    local pkg=$1
    local dest="$deps/src/$pkg"
    if [ -f "$dest/.unpacked" ]; then
        return
    fi

    ensure_source_index "$pkg"
    rm -rf "$dest" "$deps/download-$pkg"
    mkdir -p "$deps/download-$pkg"

    local version
    for version in $(apt-cache showsrc "$pkg" | sed -n 's/^Version: //p' | sort -u -r -V); do
        if (cd "$deps/download-$pkg" && apt-get source -qq --download-only "$pkg=$version" > /dev/null 2>&1); then
            (cd "$deps/download-$pkg" && dpkg-source -x ./*.dsc "$dest" > /dev/null 2>&1)
            echo "$pkg $version" > "$dest/.unpacked"
            rm -rf "$deps/download-$pkg"
            echo "Unpacked $pkg $version"
            return
        fi
        rm -f "$deps/download-$pkg"/*
    done

    echo "Could not fetch the source package $pkg" >&2
    exit 1
}

cmake_static() {
    local name=$1 src=$2
    shift 2
    local log="$deps/build/$name.log"
    rm -rf "$deps/build/$name"
    if ! { cmake -S "$src" -B "$deps/build/$name" -G Ninja --toolchain "$toolchain" \
               -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" "$@" \
           && cmake --build "$deps/build/$name" -j "$jobs" \
           && cmake --install "$deps/build/$name"; } > "$log" 2>&1; then
        tail -40 "$log" >&2
        echo "Building $name failed; the whole log is $log" >&2
        exit 1
    fi
    echo "Built $name into $prefix"
}

if ! built libjpeg-turbo; then
    fetch_source libjpeg-turbo
    src="$deps/src/libjpeg-turbo"
    cmake_static jpeg "$src" \
        -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF -DWITH_JAVA=OFF

    # The framework includes jpeglib.h with JPEG_INTERNALS, which also wants the internal header.
    cp "$src/jpegint.h" "$prefix/include/"

    # The framework includes jpeglib.h inside a namespace of its own, after windows.h. The Windows
    # jconfig.h then leaves "boolean" to rpcndr.h's global typedef, which that namespace cannot
    # name; declaring the same type again inside it is harmless.
    sed -i 's|^#ifndef __RPCNDR_H__ .*|#if 1  /* declared even after rpcndr.h: see build-deps.sh */|' \
        "$prefix/include/jconfig.h"
    grep -q '^#if 1  /\* declared even after rpcndr.h' "$prefix/include/jconfig.h"

    cp "$src/.unpacked" "$prefix/.built-libjpeg-turbo"
fi

if ! built libpng1.6; then
    fetch_source libpng1.6
    src="$deps/src/libpng1.6"
    cmake_static png "$src" \
        -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
        -DZLIB_LIBRARY="$mingw_sysroot/lib/libz.a" -DZLIB_INCLUDE_DIR="$mingw_sysroot/include"
    cp "$src/.unpacked" "$prefix/.built-libpng1.6"
fi
