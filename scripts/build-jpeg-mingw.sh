#!/usr/bin/env bash
# Builds libjpeg-turbo for 64-bit Windows from Debian's own source package
# with the MinGW-w64 compiler: API 8, static, SIMD with nasm. The result is
# installed into a cache folder that later builds reuse; a stamp file records
# what was built, so a second call returns at once. With --check it builds
# nothing and only says, by its exit status, whether the cache is complete
# (the Windows configure step asks this).
#
# The cache folder defaults to $VR_CACHE_DIR/libjpeg-turbo-mingw64, or
# ~/.cache/vantor-resize/libjpeg-turbo-mingw64 without VR_CACHE_DIR.
#
# usage: build-jpeg-mingw.sh [--check] [CACHE_DIR]
set -euo pipefail

check=0
if [ "${1:-}" = --check ]; then
  check=1
  shift
fi
cache=${1:-${VR_CACHE_DIR:-$HOME/.cache/vantor-resize}/libjpeg-turbo-mingw64}
here=$(cd "$(dirname "$0")" && pwd)
toolchain="$here/../cmake/mingw-w64-x86_64.cmake"
stamp_text="libjpeg-turbo mingw64 jpeg8 static simd v1"
prefix="$cache/prefix"

if [ -f "$cache/stamp" ] && [ "$(cat "$cache/stamp")" = "$stamp_text" ] \
   && [ -f "$prefix/lib/libjpeg.a" ] && [ -f "$prefix/include/jpeglib.h" ]; then
  exit 0
fi
[ "$check" = 0 ] || exit 1

"$here/enable-deb-src.sh"

rm -rf "$cache"
mkdir -p "$cache/src"
cd "$cache/src"
apt-get source --download-only libjpeg-turbo >/dev/null 2>&1 || apt-get source --download-only libjpeg-turbo
dsc=$(ls libjpeg-turbo_*.dsc | head -n 1)
dpkg-source --no-check -x "$dsc" tree >/dev/null
cd tree

# The toolchain file's emulator line is for our own tests; the library build
# only needs the compilers.
cmake -S . -B build -G "Unix Makefiles" \
  -DCMAKE_SYSTEM_NAME=Windows -DCMAKE_SYSTEM_PROCESSOR=AMD64 \
  -DCMAKE_C_COMPILER=x86_64-w64-mingw32-gcc-posix \
  -DCMAKE_RC_COMPILER=x86_64-w64-mingw32-windres \
  -DCMAKE_FIND_ROOT_PATH=/usr/x86_64-w64-mingw32 \
  -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX="$prefix" \
  -DWITH_JPEG8=1 -DENABLE_SHARED=0 -DENABLE_STATIC=1 -DWITH_TURBOJPEG=0 \
  -DWITH_SIMD=1 -DREQUIRE_SIMD=1 >"$cache/configure.log" 2>&1 \
  || { cat "$cache/configure.log"; exit 1; }
cmake --build build -j "$(nproc)" >"$cache/build.log" 2>&1 || { tail -50 "$cache/build.log"; exit 1; }
cmake --install build >/dev/null
echo "$stamp_text" >"$cache/stamp"
echo "libjpeg-turbo for Windows built into $prefix"
