#!/usr/bin/env bash
# Installs, from Debian's packages, whatever the build and the tests need and
# is not on the machine yet, then builds libjpeg-turbo for the Windows build
# into its cache (once). Quiet and quick when everything is there. Given
# package names, installs just those when missing (for optional tools).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

packages=(
  cmake g++ make
  g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev binutils-mingw-w64-x86-64
  nasm dpkg-dev
  libjpeg-dev libjpeg-turbo-progs
  googletest libbenchmark-dev
  wine wine64 fonts-wine xvfb xauth xdotool imagemagick time
  libimage-exiftool-perl
  icoutils zip unzip
  nlohmann-json3-dev libstb-dev unicode-data
  clang-format
  python3 util-linux
)
only_given=0
if [ $# -gt 0 ]; then
  packages=("$@")
  only_given=1
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" = 0 ] || sudo=sudo
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

[ $only_given = 1 ] && exit 0

# The Windows build's JPEG library, from Debian's source package.
"$here/build-jpeg-mingw.sh"
