#!/usr/bin/env bash
# Makes the README's screenshots again: runs the Windows program's
# screenshot tests under Wine (on a virtual display when there is none),
# which capture the real windows cropped to their rectangles, and turns
# their captures into small 8-bit PNGs under docs/screenshots/. Then checks
# that every picture the README names exists.
#
# usage: scripts/update-screenshots.sh [WINDOWS_BUILD_FOLDER]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build/windows}

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$here/cmake/mingw-w64-x86_64.cmake" >/dev/null
fi
cmake --build "$build" -j "$(nproc)" --target screenshots_test >/dev/null

artifacts=$build/tests/win32/artifacts
rm -f "$artifacts"/readme_*.bmp
run_tests="cd '$build' && ctest -R '^screenshots_test\$' --output-on-failure"
if [ -n "${DISPLAY:-}" ]; then
  bash -c "$run_tests"
else
  xvfb-run -a -s "-screen 0 1280x1024x24" bash -c "$run_tests"
fi

out=$here/docs/screenshots
mkdir -p "$out"
for shot in "$artifacts"/readme_*.bmp; do
  [ -f "$shot" ] || { echo "no screenshots were taken" >&2; exit 1; }
  name=$(basename "$shot" .bmp)
  png=$out/${name#readme_}.png
  convert "$shot" -strip -colors 256 -define png:compression-level=9 "PNG8:$png"
  echo "$png ($(stat -c %s "$png") bytes)"
done

bash "$here/tests/release/readme_images_test.sh" "$here/README.md"
