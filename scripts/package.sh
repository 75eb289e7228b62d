#!/usr/bin/env bash
# Builds the release files into OUT_DIR (default: build/dist):
#   vantor-resize-VERSION-win64.zip          the Windows programs, the manual,
#       the product page and gallery, LICENSE, THIRD_PARTY_NOTICES.txt and
#       README.txt, in one folder Vantor_resize_free-VERSION
#   vantor-resize-VERSION-linux-x86_64.tar.gz  the native command-line
#       program (the JPEG library linked in statically), LICENSE,
#       THIRD_PARTY_NOTICES.txt and README.txt, in one folder
#       vantor-resize-VERSION
# The two builds are configured when missing and brought up to date first.
#
# usage: scripts/package.sh [OUT_DIR]
#   VR_WINDOWS_BUILD, VR_NATIVE_BUILD: the build folders (default
#   build/windows and build/native)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$here/build/dist}
windows=${VR_WINDOWS_BUILD:-$here/build/windows}
native=${VR_NATIVE_BUILD:-$here/build/native}

fail() { echo "package.sh: $*" >&2; exit 1; }

build() {  # folder, extra cmake arguments... ; then the targets after --
  local dir=$1
  shift
  local args=()
  while [ "$1" != -- ]; do args+=("$1"); shift; done
  shift
  if [ ! -f "$dir/CMakeCache.txt" ]; then
    cmake -S "$here" -B "$dir" -DCMAKE_BUILD_TYPE=Release "${args[@]}" >/dev/null
  fi
  cmake --build "$dir" -j "$(nproc)" --target "$@" >/dev/null
}
build "$windows" -DCMAKE_TOOLCHAIN_FILE="$here/cmake/mingw-w64-x86_64.cmake" -- \
  Vantor_resize_free vantor-resize notices
build "$native" -- vantor-resize notices

version=$(sed -n 's/^#define VR_VERSION "\(.*\)"$/\1/p' "$windows/generated/version.h")
[ -n "$version" ] || fail "no version in $windows/generated/version.h"
native_version=$(sed -n 's/^#define VR_VERSION "\(.*\)"$/\1/p' "$native/generated/version.h")
[ "$version" = "$native_version" ] || fail "the builds differ in version: $version, $native_version"

# The CLI must not need the JPEG library on the user's machine.
if ldd "$native/vantor-resize" | grep -q libjpeg; then
  fail "$native/vantor-resize is linked with a shared JPEG library"
fi

to_crlf() { sed 's/\r$//; s/$/\r/' "$1" >"$2"; }

mkdir -p "$out"
stage=$(mktemp -d "$out/stage.XXXXXX")
trap 'rm -rf "$stage"' EXIT

# Windows zip.
win_name=Vantor_resize_free-$version
win=$stage/$win_name
mkdir -p "$win"
for program in "$windows/ui/Vantor_resize_free.exe" "$windows/vantor-resize.exe"; do
  [ -f "$program" ] || fail "missing $program"
  x86_64-w64-mingw32-strip -o "$win/$(basename "$program")" "$program"
done
cp "$windows/ui/Manual.mht" "$windows/ui/ProductPage.html" "$windows/ui/Gallery.html" \
   "$windows"/ui/gallery_*.jpg "$win/"
to_crlf "$here/LICENSE" "$win/LICENSE"
to_crlf "$windows/THIRD_PARTY_NOTICES.txt" "$win/THIRD_PARTY_NOTICES.txt"
sed "s/@VERSION@/$version/g" "$here/resources/release/README-windows.txt" >"$stage/README.txt"
to_crlf "$stage/README.txt" "$win/README.txt"
zip_file=$out/vantor-resize-$version-win64.zip
rm -f "$zip_file"
(cd "$stage" && zip -q -X -r "$zip_file" "$win_name")

# Linux tarball.
lin_name=vantor-resize-$version
lin=$stage/$lin_name
mkdir -p "$lin"
strip -o "$lin/vantor-resize" "$native/vantor-resize"
cp "$here/LICENSE" "$native/THIRD_PARTY_NOTICES.txt" "$lin/"
sed "s/@VERSION@/$version/g" "$here/resources/release/README-linux.txt" >"$lin/README.txt"
tar_file=$out/vantor-resize-$version-linux-x86_64.tar.gz
tar -C "$stage" --owner=0 --group=0 -czf "$tar_file" "$lin_name"

echo "$zip_file"
echo "$tar_file"
