#!/usr/bin/env bash
# Runs one fuzz target with libFuzzer for a number of seconds.
#
# usage: scripts/fuzz.sh TARGET SECONDS [libFuzzer options...]
#   TARGET   process_file, history or cli_arguments (tests/fuzz/<TARGET>_fuzz.cpp)
#
# Builds build/fuzz with clang, AddressSanitizer and UndefinedBehaviorSanitizer
# (installing Debian's clang and libclang-rt-14-dev when missing), starts
# from the kept corpus tests/fuzz/TARGET/ and lets the fuzzer add what it
# finds to build/fuzz/corpus/TARGET/. A crash leaves its input in
# build/fuzz/crashes/TARGET/; once fixed, minimise it
# (build/fuzz/tests/fuzz/fuzz_TARGET -minimize_crash=1 FILE) and add it to
# tests/fuzz/TARGET/, where ctest replays it in every native build.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ $# -lt 2 ]; then
  echo "usage: $0 TARGET SECONDS [libFuzzer options...]" >&2
  exit 2
fi
target=$1 seconds=$2
shift 2
if [ ! -d "tests/fuzz/$target" ]; then
  echo "no fuzz target '$target'; there are: $(cd tests/fuzz && ls -d */ | tr -d / | tr '\n' ' ')" >&2
  exit 2
fi

./scripts/install-deps.sh clang libclang-rt-14-dev

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=Release -DVR_FUZZ=ON \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ "${launcher[@]}" >/dev/null
cmake --build build/fuzz -j "$(nproc)" --target "fuzz_$target"

corpus=build/fuzz/corpus/$target crashes=build/fuzz/crashes/$target
mkdir -p "$corpus" "$crashes"
# The kept corpus is read, never written; new inputs go to the working one.
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  "build/fuzz/tests/fuzz/fuzz_$target" -max_total_time="$seconds" -artifact_prefix="$crashes/" \
  -print_final_stats=1 "$@" "$corpus" "tests/fuzz/$target"
