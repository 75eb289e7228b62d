#!/bin/sh
# Builds the kernel benchmarks (native Release, build/bench), makes the
# benchmark photos if needed, runs vr_bench and prints every benchmark's time
# as a ratio to the 12-megapixel JPEG decode measured in the same run, with
# the target ratio where there is one and whether the run met it (the
# preview's re-render with every effect has a target in milliseconds: one
# frame at 120 Hz).
# Extra arguments go to vr_bench (for example --benchmark_filter=Blur).
# VR_KERNEL_BUILD=baseline keeps the kernels to their baseline build (the
# default, auto, takes the AVX2 build where the processor has it).
#
#   bench/run-kernel-bench.sh
#   VR_KERNEL_BUILD=baseline bench/run-kernel-bench.sh
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/bench"

missing=""
dpkg -s libbenchmark-dev >/dev/null 2>&1 || missing="$missing libbenchmark-dev"
dpkg -s libjpeg-dev >/dev/null 2>&1 || missing="$missing libjpeg-dev"
command -v cmake >/dev/null 2>&1 || missing="$missing cmake"
if [ -n "$missing" ]; then
    if [ "$(id -u)" = 0 ]; then sudo=""; else sudo=sudo; fi
    $sudo apt-get install -y --no-install-recommends $missing >/dev/null
fi

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVR_BENCH=ON >/dev/null
cmake --build "$build" -j2 --target vr_bench >/dev/null
"$root/bench/make-bench-photos.sh" >/dev/null

csv="$build/vr_bench.csv"
# Repetitions interleaved at random, so that a slow moment of a shared
# machine does not fall on one benchmark only; the medians are compared.
"$build/bench/vr_bench" --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true \
    --benchmark_report_aggregates_only=true --benchmark_format=csv "$@" >"$csv"

awk -F, '
    /_median"?,/ {
        name = $1; gsub(/"/, "", name); sub(/_median$/, "", name)
        unit = $5; t = $4
        if (unit == "ns") t /= 1e6; else if (unit == "us") t /= 1e3; else if (unit == "s") t *= 1e3
        names[++n] = name; ms[name] = t
        if (name == "BM_DecodeJpeg12MP") decode = t
    }
    END {
        if (decode == 0) { print "no decode time in the run" > "/dev/stderr"; exit 1 }
        for (i = 1; i <= n; ++i) {
            name = names[i]; r = ms[name] / decode; t = target(name)
            # A target in ms (the preview) holds the time itself.
            value = t ~ /ms$/ ? ms[name] : r
            verdict = t == "" ? "" : (value <= t + 0 ? "met" : "not met")
            printf "%-40s %10.2f %8.2f %7s  %s\n", name, ms[name], r, t == "" ? "-" : t, verdict
        }
    }
    # The target of each benchmark as a ratio to the decode; none for the
    # rest (gray pictures, blur, the resampler, the decode itself).
    function target(name) {
        if (name ~ /^BM_ColorMode\/Vivid/) return "0.70"
        if (name ~ /^BM_ColorMode\//) return "0.40"
        if (name ~ /^BM_Contrast\/.*\/color$/) return "0.30"
        if (name ~ /^BM_Vignette\/.*\/color$/) return "0.20"
        if (name ~ /^BM_VignetteMaskBuild\//) return "0.20"
        if (name ~ /^BM_OutlineShadow12MP\//) return "0.70"
        if (name == "BM_Preview440/AllEffects") return "8ms"
        return ""
    }' "$csv" >"$csv.ratios"
printf "%-40s %10s %8s %7s  %s\n" "benchmark (median CPU time)" "ms" "/decode" "target" "met?"
sort "$csv.ratios"
missed=$(grep -c "not met" "$csv.ratios" || true)
echo "targets not met: $missed (load while measuring: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores)"
