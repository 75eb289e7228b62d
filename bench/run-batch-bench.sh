#!/usr/bin/env bash
# The whole-batch benchmark: the command-line front end beside
# `djpeg -scale 1/2 | cjpeg -quality 90 -baseline` run file after file, on
# the same camera-like photos of 12 and 24 megapixels, in the same run.
#
#   bench/run-batch-bench.sh [BUILD_DIR]
#
# The set: bench/make-bench-photos.sh --set (four photographs, each at 12 and
# 24 megapixels), every file copied VR_BENCH_COPIES times.
# BUILD_DIR holds a Release build of vantor-resize (default: build/bench-batch,
# configured and built here). Environment:
#   VR_BENCH_COPIES  copies of each photo in the set (default 2)
#   VR_BENCH_ROUNDS  rounds; each figure is the median (default 5)
#   VR_BENCH_WIN_BUILD  a Windows build folder: its vantor-resize.exe is timed
#                       under Wine too
#   VR_BENCH_BASELINE   a build folder of an earlier vantor-resize: its
#                       no-effect and all-effect runs are timed in the same
#                       rounds, and the figures given as this build / that
#                       build
#
# Figures: CPU time with --jobs 1 against the pipe's CPU time; wall time with
# the default jobs against the pipe's wall time; all effects on (Vivid x2,
# contrast Auto, blur Strong, Medium frame vignette, Outline & Shadow) against
# no effects; peak memory for one 24-megapixel photo. Pixel sizes
# (--long-edge 1920, --fit 800x800) on the 24-megapixel photos against
# vipsthumbnail and ImageMagick's convert doing the same job (both installed
# here from Debian's libvips-tools and imagemagick if missing; set
# VR_BENCH_PEERS=0 to leave them out).
#
# The photos are real photographs scaled up to 12 and 24 megapixels; an
# upscaled picture holds less detail than a camera file and decodes a little
# faster, for both sides alike.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
build=${1:-$root/build/bench-batch}
copies=${VR_BENCH_COPIES:-2}
rounds=${VR_BENCH_ROUNDS:-5}

peers=${VR_BENCH_PEERS:-1}
if [ "$peers" = 1 ] && ! { command -v vipsthumbnail && command -v convert; } >/dev/null; then
    sudo=""
    [ "$(id -u)" = 0 ] || sudo=sudo
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends \
        libvips-tools imagemagick >/dev/null ||
        { echo "vipsthumbnail or convert missing: peers left out" >&2; peers=0; }
fi

for tool in djpeg cjpeg; do
    command -v $tool >/dev/null || { echo "needs $tool (package libjpeg-turbo-progs)" >&2; exit 2; }
done
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (package time)" >&2; exit 2; }

if [ ! -x "$build/vantor-resize" ]; then
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$build" -j2 --target vantor-resize >/dev/null
fi
cli=$build/vantor-resize

photos=$("$here/make-bench-photos.sh" --set)
work=$(mktemp -d "${TMPDIR:-/tmp}/vr-batch-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/set"
for i in $(seq 1 "$copies"); do
    for f in "$photos"/*.jpg; do
        name=${f##*/}
        cp "$f" "$work/set/${name%.jpg}-$i.jpg"
    done
done
# Camera files carry EXIF and a color profile; every run reads them and
# copies the profile into each output. The copies get camera tags (make,
# date, Orientation 1, so the picture stays as it is) and a made-up RGB
# profile of 3144 bytes, the size of the common sRGB one.
if command -v exiftool >/dev/null; then
    perl -e 'my $n = 3144; my $p = pack("N", $n) . "none" . pack("N", 0x02100000) . "mntr" .
                                     "RGB " . "XYZ " . "\0" x 12 . "acsp" . "\0" x 92;
             $p .= chr(($_ * 131 + 7) >> 3 & 255) for length($p) .. $n - 1; print $p' >"$work/rgb.icc"
    exiftool -q -overwrite_original -n -Orientation=1 -Make=BenchCam -Model=One \
        '-DateTimeOriginal=2026:12:06 09:05:07' "-icc_profile<=$work/rgb.icc" "$work/set"/*.jpg
else
    echo "exiftool missing: the photos carry no EXIF or profile" >&2
fi
set_files=("$work/set"/*.jpg)
n12=$(ls "$photos"/*-12mp.jpg | wc -l)
n24=$(ls "$photos"/*-24mp.jpg | wc -l)

plain=(--quality 90 --color Original --contrast Original --blur None --rotation None
       --vignette None --effect None)
no_effects=(--scale 1/2 "${plain[@]}")
all_effects=(--scale 1/2 --quality 90 --color 'Vivid x2' --contrast Auto --blur Strong
             --rotation None --vignette Black --vignette-shape Frame --vignette-thickness Medium
             --effect 'Outline & Shadow')

# Runs a command under /usr/bin/time; prints "wall cpu" in seconds (CPU is
# user + system of the command and everything it waited for).
measure() {
    if ! /usr/bin/time -f '%e %U %S' -o "$work/time.txt" "$@" >/dev/null 2>"$work/err.txt"; then
        echo "failed: $*" >&2
        cat "$work/err.txt" >&2
        exit 1
    fi
    awk '{ printf "%.3f %.3f\n", $1, $2 + $3 }' "$work/time.txt"
}

# The pipe, file after file, as a script of its own so that /usr/bin/time
# counts every djpeg and cjpeg.
mkdir -p "$work/pipe"
{
    echo 'set -e'
    for f in "${set_files[@]}"; do
        echo "djpeg -scale 1/2 '$f' | cjpeg -quality 90 -baseline >'$work/pipe/${f##*/}'"
    done
} >"$work/pipe.sh"

# A fresh application folder for every run, so no two share an output folder
# (they are named by the second).
app() { mktemp -d "$work/app.XXXXXX"; }

median() { tr ' ' '\n' | grep -v '^$' | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

declare -A wall cpu
record() {  # name command...
    local name=$1 w c
    shift
    measure "$@" >"$work/measured.txt"
    read -r w c <"$work/measured.txt"
    wall[$name]+="$w "
    cpu[$name]+="$c "
}

base_cli=""
if [ -n "${VR_BENCH_BASELINE:-}" ]; then
    base_cli=$(cd "$VR_BENCH_BASELINE" && pwd)/vantor-resize
    [ -x "$base_cli" ] || { echo "no vantor-resize in $VR_BENCH_BASELINE" >&2; exit 2; }
fi

win_cli=""
if [ -n "${VR_BENCH_WIN_BUILD:-}" ] && [ -f "$VR_BENCH_WIN_BUILD/vantor-resize.exe" ]; then
    VR_BENCH_WIN_BUILD=$(cd "$VR_BENCH_WIN_BUILD" && pwd)
    win_cli="$VR_BENCH_WIN_BUILD/vantor-resize.exe"
    # Wine's first start in a prefix is slow: start it once before timing,
    # and keep its server running for the whole benchmark, so that every
    # timed run pays for the program and not for starting Wine.
    "$root/scripts/wine-run.sh" "$VR_BENCH_WIN_BUILD/wineprefix" "$win_cli" --version >/dev/null 2>&1 || true
    # (The server the first start left running is not persistent: end it.)
    WINEPREFIX="$VR_BENCH_WIN_BUILD/wineprefix" wineserver -k 2>/dev/null || true
    WINEPREFIX="$VR_BENCH_WIN_BUILD/wineprefix" wineserver -p
    trap 'WINEPREFIX="$VR_BENCH_WIN_BUILD/wineprefix" wineserver -k; rm -rf "$work"' EXIT
fi

# The pixel-size jobs on the 24-megapixel photos: vantor-resize with one job
# and with the default jobs, vipsthumbnail (shrink-on-load, then its own
# resampler) and convert (the decoder's size hint, then -resize), each
# writing quality 90.
set24=("$work/set"/*-24mp-*.jpg)
sized_runs() {  # tag, vantor-resize size option and value, box for the peers
    local tag=$1 option=$2 value=$3 box=$4
    record "$tag-jobs1" "$cli" --app-folder "$(app)" --jobs 1 "${plain[@]}" "$option" "$value" "${set24[@]}"
    record "$tag-jobsN" "$cli" --app-folder "$(app)" "${plain[@]}" "$option" "$value" "${set24[@]}"
    [ "$peers" = 1 ] || return 0
    rm -rf "$work/peer" && mkdir -p "$work/peer"
    record "$tag-vips" vipsthumbnail --size "$box" -o "$work/peer/%s.jpg[Q=90]" "${set24[@]}"
    local w=${box%x*} h=${box#*x}
    {
        echo 'set -e'
        for f in "${set24[@]}"; do
            echo "convert -define jpeg:size=$((2 * w))x$((2 * h)) '$f' -resize ${box} -quality 90 '$work/peer/im-${f##*/}'"
        done
    } >"$work/convert-$tag.sh"
    record "$tag-convert" bash "$work/convert-$tag.sh"
}

echo "set: $((copies * n12)) x 12 MP + $((copies * n24)) x 24 MP ($(du -sh "$work/set" | cut -f1)), $rounds rounds, $(nproc) cores" >&2
for round in $(seq 1 "$rounds"); do
    echo "round $round of $rounds" >&2
    record pipe bash "$work/pipe.sh"
    record jobs1 "$cli" --app-folder "$(app)" --jobs 1 "${no_effects[@]}" "${set_files[@]}"
    record jobsN "$cli" --app-folder "$(app)" "${no_effects[@]}" "${set_files[@]}"
    record effects "$cli" --app-folder "$(app)" "${all_effects[@]}" "${set_files[@]}"
    if [ -n "$base_cli" ]; then
        record base-jobs1 "$base_cli" --app-folder "$(app)" --jobs 1 "${no_effects[@]}" "${set_files[@]}"
        record base-jobsN "$base_cli" --app-folder "$(app)" "${no_effects[@]}" "${set_files[@]}"
        record base-effects "$base_cli" --app-folder "$(app)" "${all_effects[@]}" "${set_files[@]}"
    fi
    if [ -n "$win_cli" ]; then
        record wine "$root/scripts/wine-run.sh" "$VR_BENCH_WIN_BUILD/wineprefix" "$win_cli" \
            --app-folder "$(app)" "${no_effects[@]}" "${set_files[@]}"
    fi
    sized_runs long-edge --long-edge 1920 1920x1920
    sized_runs fit --fit 800x800 800x800
    rm -rf "$work"/app*
done

# Peak memory for one 24-megapixel photo, one job.
peak() {
    /usr/bin/time -v -o "$work/time-v.txt" "$@" >/dev/null 2>&1 || true
    awk -F: '/Maximum resident set size/ { printf "%.1f", $2 / 1024 }' "$work/time-v.txt"
}
one24=("$(ls "$work/set"/*-24mp-1.jpg | head -n 1)")
peak_plain=$(peak "$cli" --app-folder "$(app)" --jobs 1 "${no_effects[@]}" "${one24[@]}")
peak_effects=$(peak "$cli" --app-folder "$(app)" --jobs 1 "${all_effects[@]}" "${one24[@]}")
peak_pipe=$(peak bash -c "djpeg -scale 1/2 '${one24[0]}' | cjpeg -quality 90 -baseline >/dev/null")

m() { echo "$1" | median; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
pipe_wall=$(m "${wall[pipe]}") pipe_cpu=$(m "${cpu[pipe]}")
j1_wall=$(m "${wall[jobs1]}") j1_cpu=$(m "${cpu[jobs1]}")
jn_wall=$(m "${wall[jobsN]}") jn_cpu=$(m "${cpu[jobsN]}")
fx_wall=$(m "${wall[effects]}") fx_cpu=$(m "${cpu[effects]}")

printf '%-34s %9s %9s\n' "run (median of $rounds)" "wall s" "CPU s"
printf '%-34s %9s %9s\n' "djpeg | cjpeg, file after file" "$pipe_wall" "$pipe_cpu"
printf '%-34s %9s %9s\n' "vantor-resize --jobs 1" "$j1_wall" "$j1_cpu"
printf '%-34s %9s %9s\n' "vantor-resize (jobs $(nproc))" "$jn_wall" "$jn_cpu"
printf '%-34s %9s %9s\n' "vantor-resize, all effects" "$fx_wall" "$fx_cpu"
if [ -n "$win_cli" ]; then
    printf '%-34s %9s %9s\n' "vantor-resize.exe under Wine" "$(m "${wall[wine]}")" "$(m "${cpu[wine]}")"
fi
echo
echo "CPU  --jobs 1 / pipe:            $(ratio "$j1_cpu" "$pipe_cpu")   (target <= 1.00)"
echo "wall default jobs / pipe:        $(ratio "$jn_wall" "$pipe_wall")   (target <= 0.95)"
echo "all effects / no effects, wall:  $(ratio "$fx_wall" "$jn_wall")   (target <= 1.40)"
echo "all effects / no effects, CPU:   $(ratio "$fx_cpu" "$jn_cpu")   (target <= 1.40)"
if [ -n "$win_cli" ]; then
    echo ".exe under Wine / pipe, CPU:     $(ratio "$(m "${cpu[wine]}")" "$pipe_cpu")"
    echo ".exe under Wine / pipe, wall:    $(ratio "$(m "${wall[wine]}")" "$pipe_wall")"
fi
if [ -n "$base_cli" ]; then
    echo "no effects / baseline, CPU --jobs 1:    $(ratio "$j1_cpu" "$(m "${cpu[base-jobs1]}")")   ($(m "${cpu[base-jobs1]}") s)"
    echo "no effects / baseline, wall default:    $(ratio "$jn_wall" "$(m "${wall[base-jobsN]}")")   ($(m "${wall[base-jobsN]}") s)"
    echo "all effects / baseline, wall:           $(ratio "$fx_wall" "$(m "${wall[base-effects]}")")   ($(m "${wall[base-effects]}") s)"
    echo "all effects / baseline, CPU:            $(ratio "$fx_cpu" "$(m "${cpu[base-effects]}")")   ($(m "${cpu[base-effects]}") s)"
    echo "baseline all / no effects, wall, CPU:   $(ratio "$(m "${wall[base-effects]}")" "$(m "${wall[base-jobsN]}")")  $(ratio "$(m "${cpu[base-effects]}")" "$(m "${cpu[base-jobsN]}")")"
fi
echo "peak memory, one 24 MP photo:    ${peak_plain} MB (all effects ${peak_effects} MB; pipe ${peak_pipe} MB)"

if [ ${#set24[@]} -gt 0 ]; then
    echo
    printf '%-40s %9s %9s\n' "pixel sizes, ${#set24[@]} x 24 MP (median)" "wall s" "CPU s"
    for tag in long-edge fit; do
        for who in jobs1 jobsN vips convert; do
            [ -n "${wall[$tag-$who]:-}" ] || continue
            printf '%-40s %9s %9s\n' "$tag: $who" "$(m "${wall[$tag-$who]}")" "$(m "${cpu[$tag-$who]}")"
        done
        if [ -n "${wall[$tag-vips]:-}" ]; then
            echo "$tag: CPU --jobs 1 / vipsthumbnail:      $(ratio "$(m "${cpu[$tag-jobs1]}")" "$(m "${cpu[$tag-vips]}")")   (target <= 0.70)"
            echo "$tag: wall default jobs / vipsthumbnail: $(ratio "$(m "${wall[$tag-jobsN]}")" "$(m "${wall[$tag-vips]}")")   (target <= 0.50)"
            echo "$tag: CPU --jobs 1 / convert:            $(ratio "$(m "${cpu[$tag-jobs1]}")" "$(m "${cpu[$tag-convert]}")")"
        fi
    done
fi
