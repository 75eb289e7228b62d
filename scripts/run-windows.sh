#!/usr/bin/env bash
# Starts the Windows program under Wine (on Windows itself, directly) with
# the given photos and folders as its first batch, exactly as the program is
# started by dropping files on its icon: every path double-quoted on its
# command line. The program lives in an application folder of its own, with
# its manual and pages beside it; started with paths, it makes its output
# folders and History.txt there.
#
# usage: scripts/run-windows.sh [photo.jpg | folder ...]   (absolute paths)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${VR_WINDOWS_BUILD:-$here/build/windows}

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$here/cmake/mingw-w64-x86_64.cmake" >/dev/null
fi
cmake --build "$build" -j "$(nproc)" --target Vantor_resize_free >/dev/null

app="$build/app"
mkdir -p "$app"
exe_dir=$(dirname "$(find "$build/ui" -maxdepth 1 -name Vantor_resize_free.exe | head -n1)")
cp -u "$exe_dir/Vantor_resize_free.exe" "$app/"
# The help pages as the build made them (with the version filled in).
for f in "$exe_dir"/Manual.mht "$exe_dir"/*.html "$exe_dir"/*.jpg; do
  [ -e "$f" ] && cp -u "$f" "$app/"
done

export WINEPREFIX=${WINEPREFIX:-$build/wineprefix}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-"mscoree,mshtml=;winemenubuilder.exe=d"}
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "Preparing the Wine prefix (once)..." >&2
  wineboot -i >/dev/null 2>&1 || true
  wineserver -w || true
fi

# Wine quotes only the arguments that hold a space, so the command line is
# written out in full, every path in double quotes, and run by the command
# interpreter, which hands it to the program as written.
to_windows() { winepath -w "$1" 2>/dev/null; }
line="\"$(to_windows "$app/Vantor_resize_free.exe")\""
for path in "$@"; do
  line+=" \"$(to_windows "$path")\""
done
launcher="$app/start.cmd"
printf '@%s\r\n' "$line" >"$launcher"

cd "$app"
echo "Application folder (output folders, History.txt): $app" >&2
exec wine cmd /c "$(to_windows "$launcher")"
