#!/usr/bin/env bash
# Installs what is missing, checks the C++ formatting, builds the three
# configurations (native, native with AddressSanitizer and
# UndefinedBehaviorSanitizer, Windows with MinGW) and runs every test; the
# Windows tests run under Wine.
set -euo pipefail
cd "$(dirname "$0")"

./scripts/install-deps.sh

status=0
echo "== C++ formatting"
./scripts/check-format.sh || status=1

jobs=$(nproc)
configure() {  # folder, extra cmake arguments...
  local dir=$1
  shift
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
}

run_tests() {  # folder, title
  echo "== $2"
  if ! (cd "$1" && ctest --output-on-failure -j "$jobs" --timeout 600); then
    status=1
  fi
}

configure build/native
cmake --build build/native -j "$jobs"
run_tests build/native "native tests"

configure build/sanitize -DVR_SANITIZE=ON
cmake --build build/sanitize -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  run_tests build/sanitize "native tests with AddressSanitizer and UndefinedBehaviorSanitizer"

configure build/windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
cmake --build build/windows -j "$jobs"
# Windows programs that need a display get a virtual one.
if [ -z "${DISPLAY:-}" ]; then
  echo "== Windows tests under Wine ($(wine --version 2>/dev/null)) on a virtual display"
  xvfb-run -a -s "-screen 0 1280x1024x24" \
    bash -c "cd build/windows && ctest --output-on-failure -j $jobs --timeout 600" || status=1
else
  run_tests build/windows "Windows tests under Wine"
fi

echo "== native and Windows outputs, byte for byte"
tests/same_bytes.sh build/windows/tests/tmp/same-bytes tests/data build/native/vantor-resize \
  build/windows/vantor-resize.exe build/windows/wineprefix || status=1

exit $status
