#!/usr/bin/env bash
# Installs what is missing, builds, and runs the program on the given photos.
# With a display it starts the Windows program (under Wine on Linux), which
# processes the paths as its first batch; without one the same batch runs
# through the command-line front end.
#
# usage: ./run.sh [photo.jpg | folder ...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cd "$here"

./scripts/install-deps.sh >&2
build=build/native
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$(nproc)" --target vantor-resize >/dev/null

# Paths given relative to where the user stood.
cd "$OLDPWD" 2>/dev/null || true
args=()
for a in "$@"; do
  case "$a" in
    -*) args+=("$a") ;;
    /*) args+=("$a") ;;
    *) args+=("$PWD/$a") ;;
  esac
done

if [ -n "${DISPLAY:-}" ]; then
  exec "$here/scripts/run-windows.sh" "${args[@]}"
fi
exec "$here/$build/vantor-resize" "${args[@]}"
