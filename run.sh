#!/usr/bin/env bash
# Installs what is missing, builds, and runs the program on the given photos.
# With a display, and no options given, it starts the Windows program (under
# Wine on Linux), which processes the paths as its first batch; otherwise
# the same batch runs through the command-line front end, options and all.
# Only the program that runs is built.
#
# usage: ./run.sh [OPTIONS] [photo.jpg | folder ...]
#   VR_NATIVE_BUILD  the build folder of the command-line program
#                    (default: build/native)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
user_folder=$PWD

# Paths given relative to where the user stood: an argument that names an
# existing file or folder is made absolute; anything else (options and
# their values) passes as it is.
args=()
options=0
for a in "$@"; do
  case "$a" in
    -*) options=1; args+=("$a") ;;
    /*) args+=("$a") ;;
    *) if [ -e "$a" ]; then args+=("$PWD/$a"); else args+=("$a"); fi ;;
  esac
done

cd "$here"
./scripts/install-deps.sh >&2

# The Windows program takes no options: with options the command line runs.
if [ -n "${DISPLAY:-}" ] && [ $options = 0 ]; then
  exec "$here/scripts/run-windows.sh" "${args[@]}"
fi

build=${VR_NATIVE_BUILD:-$here/build/native}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$(nproc)" --target vantor-resize >/dev/null
# Run where the user stood: the output folders go there, as the program's
# own default says.
cd "$user_folder"
exec "$build/vantor-resize" "${args[@]}"
