#!/usr/bin/env bash
# Installs, from Debian's packages, whatever the build and the tests need and
# is not on the machine yet. Quiet and quick when everything is there.
set -euo pipefail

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
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" = 0 ] || sudo=sudo
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
