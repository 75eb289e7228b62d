#!/usr/bin/env bash
# ./run.sh as a user types it without a display: option values pass through
# as they are, only existing paths are made absolute, and the command-line
# program runs from the user's folder. It builds into the already-built
# tree given, so nothing new is compiled.
#
# usage: run_script_test.sh SCRATCH DATA RUN_SH BUILD
set -uo pipefail
scratch=$1 data=$2 run_sh=$3 build=$4
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

rm -rf "$scratch"
mkdir -p "$scratch/photos" "$scratch/app"
cp "$data/coffee.jpg" "$scratch/photos/photo.jpg"
cd "$scratch/photos"
# "Grayscale" names no file here: it must reach the program unchanged.
env -u DISPLAY VR_NATIVE_BUILD="$build" bash "$run_sh" --color Grayscale --app-folder ../app \
    --quality 80 photo.jpg >"$scratch/out.txt" 2>"$scratch/err.txt" ||
    fail "run.sh --color Grayscale photo.jpg should exit 0: $(tail -n 5 "$scratch/err.txt")"
written=("$scratch"/app/20??_??_??_????_??/photo.jpg)
if [ -f "${written[0]}" ]; then
    # One component: the photo was written gray.
    [ "$(djpeg -pnm "${written[0]}" | head -c 2)" = P5 ] || fail "photo.jpg was not written gray"
else
    fail "no photo written: $(cat "$scratch/out.txt" "$scratch/err.txt")"
fi

if [ $failures -ne 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "run.sh checks passed"
