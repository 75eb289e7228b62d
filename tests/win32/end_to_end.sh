#!/usr/bin/env bash
# The program end to end under Wine on the (virtual) display:
#  1. started with two quoted JPEG paths, it processes them as its first
#     batch into a new output folder beside the program, and its window shows
#     the preview: a screenshot is kept as an artifact and its client area is
#     compared with the sample photo shown at twice its size;
#  2. a second copy started with a path finds the first one's window and ends
#     without processing anything;
#  3. asked to close, the first copy ends with status 0.
#
# usage: end_to_end.sh PROGRAM.exe PREFIX_BASE DATA_DIR WORK_DIR
set -euo pipefail
exe=$1 prefix_base=$2 data=$3 work=$4
here=$(cd "$(dirname "$0")" && pwd)
sample=$here/../../resources/sample.bmp

# Its own prefix, so that the folder windows the program opens can be ended
# with the prefix's server at the end without touching other tests.
export WINEPREFIX=${prefix_base}-e2e
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  wineboot -i >/dev/null 2>&1 || true
  wineserver -w || true
fi
first_pid=
cleanup() {
  [ -n "$first_pid" ] && kill "$first_pid" 2>/dev/null || true
  wineserver -k >/dev/null 2>&1 || true
}
trap cleanup EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

# Folders with spaces: Wine then quotes each path on the command line, as
# the shell does when files are dropped on the program's icon.
rm -rf "$work"
app="$work/app folder" in="$work/in put"
mkdir -p "$app" "$in"
cp "$exe" "$app/"
cp "$data/coffee.jpg" "$in/photo one.jpg"
cp "$data/cat_1001x667.jpg" "$in/photo two.jpg"
program="$app/$(basename "$exe")"

output_folders() { find "$app" -mindepth 1 -maxdepth 1 -type d | sort; }

(cd "$work" && exec wine "$program" "$(winepath -w "$in/photo one.jpg")" \
   "$(winepath -w "$in/photo two.jpg")" >"$work/first.log" 2>&1) &
first_pid=$!

# The run ends with Result.txt and the History.txt entry.
for _ in $(seq 1 300); do
  grep -qa "2/2" <(iconv -f UTF-16LE -t UTF-8 "$app/History.txt" 2>/dev/null) && break
  sleep 0.2
done
folders=$(output_folders)
[ "$(echo "$folders" | grep -c .)" = 1 ] || fail "expected one output folder, found: $folders"
for name in "photo one.jpg" "photo two.jpg" Result.txt; do
  [ -s "$folders/$name" ] || fail "missing $name in $folders"
done
iconv -f UTF-16LE -t UTF-8 "$folders/Result.txt" | grep -q "Files:2" || fail "Result.txt lacks Files:2"

window=
for _ in $(seq 1 100); do
  window=$(xdotool search --name "^Vantor_resize_free [0-9]{4}/" 2>/dev/null | head -n1 || true)
  [ -n "$window" ] && break
  sleep 0.2
done
[ -n "$window" ] || fail "main window not found"
# The processing dialog closes once the run has opened its folder.
for _ in $(seq 1 150); do
  xdotool search --name "^Processing" >/dev/null 2>&1 || break
  sleep 0.2
done
xdotool windowraise "$window" 2>/dev/null || true
sleep 1
import -window "$window" "$work/main_window.png"
echo "screenshot: $work/main_window.png"

# The client area is the bottom 440 x 440 square inside an even frame; by
# default the preview is the sample doubled, pixel for pixel.
read -r width height < <(identify -format "%w %h\n" "$work/main_window.png")
frame=$(( (width - 440) / 2 ))
[ "$frame" -ge 0 ] || fail "window narrower than the preview: ${width}x${height}"
convert "$work/main_window.png" -crop "440x440+${frame}+$((height - frame - 440))" +repage \
  "$work/preview.png"
convert "$sample" -scale 200% "$work/expected_preview.png"
differing=$(compare -metric AE -fuzz 2% "$work/preview.png" "$work/expected_preview.png" null: 2>&1 || true)
echo "preview pixels differing from the doubled sample: $differing"
[ "${differing%%.*}" -lt 2000 ] 2>/dev/null || fail "preview does not show the sample ($differing pixels differ)"

# A second copy: brings the first forward and processes nothing.
sleep 1.2
(cd "$work" && timeout 60 wine "$program" "$(winepath -w "$in/photo one.jpg")" \
   >"$work/second.log" 2>&1) || fail "second copy did not end cleanly"
[ "$(output_folders)" = "$folders" ] || fail "the second copy processed its arguments"

# Close the first copy as the window's close box does.
wine taskkill /im "$(basename "$exe")" >/dev/null 2>&1 || true
for _ in $(seq 1 100); do
  kill -0 "$first_pid" 2>/dev/null || break
  sleep 0.2
done
kill -0 "$first_pid" 2>/dev/null && fail "first copy did not end"
wait "$first_pid" || fail "first copy ended with status $?"
first_pid=
echo "end to end: ok"
