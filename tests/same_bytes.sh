#!/usr/bin/env bash
# The native and the Windows command-line programs write the same bytes: the
# same photos, tagged as cameras tag them (every EXIF Orientation, a color
# profile in two chunks, camera make and date), run through both with a user
# rotation and an effect, with and without --keep-metadata, and compared
# file by file.
#
# usage: same_bytes.sh SCRATCH DATA NATIVE_CLI WINDOWS_CLI WINEPREFIX
set -uo pipefail

scratch=$1 data=$2
native=$(realpath "$3") windows=$(realpath "$4") prefix=$(realpath -m "$5")
here=$(cd "$(dirname "$0")" && pwd)

if ! command -v exiftool >/dev/null || ! command -v perl >/dev/null; then
    echo "exiftool or perl missing: skipped" >&2
    exit 0
fi

rm -rf "$scratch"
mkdir -p "$scratch/src"
src=$scratch/src

# A made-up RGB profile of 70000 bytes (two APP2 chunks): a display
# profile's header that declares its size, an empty tag table, then
# repeatable bytes.
perl -e 'my $n = 70000; my $p = pack("N", $n) . "none" . pack("N", 0x02100000) . "mntr" .
                                  "RGB " . "XYZ " . "\0" x 12 . "acsp" . "\0" x 92;
         $p .= chr(($_ * 131 + 7) >> 3 & 255) for length($p) .. $n - 1; print $p' >"$scratch/rgb.icc"

for o in 1 2 3 4 5 6 7 8; do
    cp "$data/coffee.jpg" "$src/color$o.jpg"
    exiftool -q -overwrite_original -n -Orientation=$o -Make=TestCam \
        '-DateTimeOriginal=2026:12:06 09:05:07' "-icc_profile<=$scratch/rgb.icc" "$src/color$o.jpg"
done
for o in 5 6 7; do
    cp "$data/astronaut_gray.jpg" "$src/gray$o.jpg"
    exiftool -q -overwrite_original -n -Orientation=$o "$src/gray$o.jpg"
done

failures=0
for mode in plain keep; do
    extra=()
    [ $mode = keep ] && extra=(--keep-metadata)
    for build in native windows; do
        mkdir -p "$scratch/$build-$mode"
        if [ $build = native ]; then
            run=("$native")
        else
            run=("$here/../scripts/wine-run.sh" "$prefix" "$windows")
        fi
        "${run[@]}" --app-folder "$scratch/$build-$mode" --scale 1/2 --quality 80 \
            --color 'Sepia x1' --contrast Auto --blur None --rotation CW --vignette None \
            --effect None "${extra[@]}" "$src"/*.jpg >/dev/null 2>&1 ||
            { echo "FAIL: the $build program failed ($mode)" >&2; failures=$((failures + 1)); }
    done
    for f in "$src"/*.jpg; do
        name=${f##*/}
        a=("$scratch/native-$mode"/20*/"$name") b=("$scratch/windows-$mode"/20*/"$name")
        cmp -s "${a[0]}" "${b[0]}" ||
            { echo "FAIL: $name ($mode) differs between the builds" >&2; failures=$((failures + 1)); }
    done
done
[ $failures -eq 0 ] || exit 1
echo "native and Windows outputs are the same bytes"
