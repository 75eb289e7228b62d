#!/usr/bin/env bash
# Peak memory of the command-line program, measured on the child process by
# GNU time (its wait4 figure), so nothing the test itself holds counts:
#  - a 2 KB progressive file whose header claims 20000 x 20000 pixels is
#    refused before its coefficient buffers (2.3 GB) are taken;
#  - a baseline 40000 x 30000 file, read at 1/8, is written with a peak near
#    its 1/8 picture, and --max-memory below that need refuses it.
#
# usage: cli_memory_test.sh SCRATCH CLI
set -uo pipefail

scratch=$1 cli=$2
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

if [ ! -x /usr/bin/time ] || ! command -v cjpeg >/dev/null; then
    echo "GNU time or cjpeg missing: memory checks skipped" >&2
    exit 77
fi

rm -rf "$scratch"
mkdir -p "$scratch/src" "$scratch/bomb" "$scratch/panorama" "$scratch/limited"
src=$scratch/src

# Overwrites the bytes at offset $2 of file $1 with the hex bytes $3.
patch_bytes() {
    printf "$(echo "$3" | sed 's/\(..\)/\\x\1/g')" |
        dd of="$1" bs=1 seek="$2" conv=notrunc status=none
}
# The offset of the first frame header (SOF0 or SOF2) in a file.
frame_offset() {
    LC_ALL=C grep -obUaP '\xFF[\xC0\xC2]' "$1" | head -n 1 | cut -d: -f1
}

# Runs the program; prints its peak resident memory in kilobytes, its
# output in $scratch/run.txt.
peak_of() {
    /usr/bin/time -f '%M' -o "$scratch/peak.txt" "$cli" "$@" >"$scratch/run.txt" 2>&1
    echo $? >"$scratch/status.txt"
    tail -n 1 "$scratch/peak.txt"
}

common=(--quality 90 --color Original --contrast Original --blur None --rotation None
        --vignette None --effect None --jobs 2)

# --- The progressive bomb ---------------------------------------------------
# A 16 x 16 progressive 4:4:4 picture whose frame header then claims
# 20000 x 20000: three components of 2500 x 2500 blocks of 128 bytes.
perl -e 'print "P6\n16 16\n255\n"; print pack("C*", map { ($_ * 37) & 255 } 0 .. 767)' |
    cjpeg -progressive -sample 1x1 -quality 90 >"$src/bomb.jpg"
at=$(frame_offset "$src/bomb.jpg")
patch_bytes "$src/bomb.jpg" $((at + 5)) 4e204e20
peak=$(peak_of --app-folder "$scratch/bomb" --scale 1/8 "${common[@]}" "$src/bomb.jpg")
[ "$(cat "$scratch/status.txt")" = 1 ] || fail "the bomb should fail the run (exit 1)"
out=("$scratch"/bomb/20??_??_??_????_??)
iconv -f UTF-16LE -t UTF-8 "${out[0]}/Result.txt" | tr -d '\r' |
    grep -qx $'\tFailed to read source file "bomb.jpg". (needs 23[0-9][0-9] MB, more than the limit of 1024 MB)' ||
    fail "bomb's line: $(iconv -f UTF-16LE -t UTF-8 "${out[0]}/Result.txt" | tail -n 2)"
[ ! -e "${out[0]}/bomb.jpg" ] || fail "an output was written for the bomb"
[ "$peak" -lt 200000 ] || fail "the bomb's peak is $peak KB, not under 200 MB"
echo "bomb: peak $peak KB"

# --- A baseline panorama of 1.2 gigapixels ----------------------------------
# Written by hand: 4:2:0, a one-code Huffman table per class (DC difference
# 0 and end of block, each the bit 0), so every block is two zero bits and
# the whole picture a flat gray.
{
    printf '\xFF\xD8'
    printf '\xFF\xDB\x00\x43\x00'
    head -c 64 /dev/zero | tr '\0' '\1'
    printf '\xFF\xC0\x00\x11\x08\x75\x30\x9C\x40\x03\x01\x22\x00\x02\x11\x00\x03\x11\x00'
    for class in '\x00' '\x10'; do
        printf "\\xFF\\xC4\\x00\\x14${class}\\x01"
        head -c 15 /dev/zero
        printf '\x00'
    done
    printf '\xFF\xDA\x00\x0C\x03\x01\x00\x02\x00\x03\x00\x00\x3F\x00'
    # 2500 x 1875 blocks of 16 x 16 pixels, six blocks each, two bits a block.
    head -c $((2500 * 1875 * 6 * 2 / 8)) /dev/zero
    printf '\xFF\xD9'
} >"$src/panorama.jpg"
peak=$(peak_of --app-folder "$scratch/panorama" --scale 1/8 "${common[@]}" "$src/panorama.jpg")
[ "$(cat "$scratch/status.txt")" = 0 ] || fail "the panorama should be written: $(cat "$scratch/run.txt")"
out=("$scratch"/panorama/20??_??_??_????_??)
iconv -f UTF-16LE -t UTF-8 "${out[0]}/Result.txt" | tr -d '\r' |
    grep -qx $'\t40000 x 30000 -> 5000 x 3750' || fail "panorama's line: $(cat "$scratch/run.txt")"
# Its 1/8 picture is 5000 x 3750 x 3 bytes (55 MB).
output_kb=$((5000 * 3750 * 3 / 1024))
[ "$peak" -gt "$output_kb" ] && [ "$peak" -lt $((output_kb * 11 / 10 + 8000)) ] ||
    fail "the panorama's peak is $peak KB, not near its 1/8 picture of $output_kb KB"
echo "panorama at 1/8: peak $peak KB for a picture of $output_kb KB"

# The same under a limit below its need is refused, not started.
peak=$(peak_of --app-folder "$scratch/limited" --scale 1/8 --max-memory 40 "${common[@]}" \
    "$src/panorama.jpg")
[ "$(cat "$scratch/status.txt")" = 1 ] || fail "--max-memory 40 should refuse the panorama"
out=("$scratch"/limited/20??_??_??_????_??)
iconv -f UTF-16LE -t UTF-8 "${out[0]}/Result.txt" | tr -d '\r' |
    grep -q $'^\tFailed to read source file "panorama.jpg". (needs [0-9]* MB, more than the limit of 40 MB)$' ||
    fail "panorama's line under --max-memory 40: $(cat "$scratch/run.txt")"

[ $failures -eq 0 ] && echo "all memory checks passed"
exit $((failures > 0))
