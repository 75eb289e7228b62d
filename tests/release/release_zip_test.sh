#!/usr/bin/env bash
# The release as a user gets it. scripts/package.sh makes the zip and the
# tarball; then
#  - the zip holds exactly the files a user needs, the pages' pictures
#    included, and its notices cover the Windows build;
#  - unzipped into a fresh folder whose name has a space, in a fresh Wine
#    prefix, the program started with a photo on its command line writes
#    the reduced photo and Result.txt into a new folder beside itself, and
#    the programs and pages there say the right version (version_test.sh,
#    resources dumped from the .exe);
#  - the tarball's command-line program needs no JPEG library (ldd), says
#    the right version and processes a photo.
#
# usage: release_zip_test.sh SOURCE_DIR WINDOWS_BUILD NATIVE_BUILD DATA_DIR WORK_DIR VERSION
set -uo pipefail
source_dir=$1 windows=$2 native=$3 data=$4 work=$5 version=$6
here=$(cd "$(dirname "$0")" && pwd)

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
die() { echo "FAIL: $*" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work"
packaged=$(VR_WINDOWS_BUILD=$windows VR_NATIVE_BUILD=$native \
           bash "$source_dir/scripts/package.sh" "$work/dist") || die "package.sh failed"
zip_file=$(grep -- '-win64\.zip$' <<<"$packaged")
tar_file=$(grep -- '-linux-x86_64\.tar\.gz$' <<<"$packaged")
[ "$(basename "$zip_file")" = "vantor-resize-$version-win64.zip" ] || fail "zip named $zip_file"
[ -f "$zip_file" ] && [ -f "$tar_file" ] || die "package.sh made: $packaged"

# Contents of the zip: one folder with the programs, pages, pictures and texts.
top=Vantor_resize_free-$version
listed=$(unzip -Z1 "$zip_file" | grep -v '/$' | sort)
expected=$( { printf '%s\n' Vantor_resize_free.exe vantor-resize.exe Manual.mht ProductPage.html \
                Gallery.html LICENSE THIRD_PARTY_NOTICES.txt README.txt
              (cd "$windows/ui" && ls gallery_*.jpg); } | sed "s|^|$top/|" | sort)
[ "$listed" = "$expected" ] || fail "the zip holds other files than expected:
$(diff <(echo "$expected") <(echo "$listed"))"

unpacked="$work/fresh folder"
mkdir -p "$unpacked"
unzip -q "$zip_file" -d "$unpacked" || die "unzip failed"
app="$unpacked/$top"
for page in ProductPage.html Gallery.html; do
  for picture in $(grep -oE 'src="[^"]+"' "$app/$page" | sed 's/src="//; s/"$//'); do
    [ -s "$app/$picture" ] || fail "$page shows $picture, which the zip lacks"
  done
done
bash "$here/notices_test.sh" "$app/THIRD_PARTY_NOTICES.txt" "$work/notices" windows \
  || fail "the zip's THIRD_PARTY_NOTICES.txt is incomplete"
grep -q "MIT License" "$app/LICENSE" || fail "LICENSE is not the program's licence"
grep -qF "$version" "$app/README.txt" || fail "README.txt does not name version $version"

# The Windows program from the unzipped folder, in a Wine prefix of its own.
export WINEPREFIX="$work/wine prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
wineboot -i >/dev/null 2>&1 || true
wineserver -w || true
program_pid=
cleanup() {
  [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null
  wineserver -k >/dev/null 2>&1 || true
}
trap cleanup EXIT

# The programs and pages as shipped say the one version: --version, the
# .exe's About box, VERSIONINFO and manifest (read from its resources), the
# product page and the manual.
bash "$here/version_test.sh" "$version" "$app" "$app/Vantor_resize_free.exe" \
  -- wine "$app/vantor-resize.exe" || fail "the zip's programs or pages name another version"

photos="$work/my photos"
mkdir -p "$photos"
cp "$data/coffee.jpg" "$photos/holiday photo.jpg"
(cd "$work" && exec wine "$app/Vantor_resize_free.exe" \
   "$(winepath -w "$photos/holiday photo.jpg" 2>/dev/null)" >"$work/program.log" 2>&1) &
program_pid=$!
history_says() { iconv -f UTF-16LE -t UTF-8 "$app/History.txt" 2>/dev/null | grep -q "$1"; }
for _ in $(seq 1 300); do
  history_says "1/1" && break
  kill -0 "$program_pid" 2>/dev/null || break
  sleep 0.2
done
outputs=("$app"/20??_??_??_????_??)
if [ ${#outputs[@]} != 1 ] || [ ! -d "${outputs[0]}" ]; then
  fail "the program made no output folder beside itself: $(ls "$app")"
else
  written="${outputs[0]}/holiday photo.jpg"
  [ "$(head -c 2 "$written" 2>/dev/null | od -An -tx1 | tr -d ' ')" = ffd8 ] \
    || fail "no JPEG written as $written"
  iconv -f UTF-16LE -t UTF-8 "${outputs[0]}/Result.txt" 2>/dev/null | grep -q "holiday photo.jpg" \
    || fail "Result.txt does not list the photo"
fi
cleanup
program_pid=
trap - EXIT

# The tarball's command-line program on a machine without the JPEG library.
linux="$work/linux folder"
mkdir -p "$linux"
tar -C "$linux" -xzf "$tar_file" || die "the tarball does not unpack"
cli="$linux/vantor-resize-$version/vantor-resize"
for name in vantor-resize LICENSE THIRD_PARTY_NOTICES.txt README.txt; do
  [ -s "$linux/vantor-resize-$version/$name" ] || fail "the tarball lacks $name"
done
if ldd "$cli" | grep -q libjpeg; then
  fail "the tarball's vantor-resize needs a shared JPEG library: $(ldd "$cli" | grep libjpeg)"
fi
said=$("$cli" --version)
[ "$said" = "vantor-resize $version" ] || fail "the tarball's vantor-resize --version says \"$said\""
mkdir -p "$linux/out"
"$cli" --app-folder "$linux/out" "$photos/holiday photo.jpg" >/dev/null 2>&1 \
  || fail "the tarball's vantor-resize did not process a photo"
ls "$linux"/out/20??_??_??_????_??/"holiday photo.jpg" >/dev/null 2>&1 \
  || fail "the tarball's vantor-resize wrote no photo"

[ "$failures" = 0 ] && echo "release: $(basename "$zip_file") and $(basename "$tar_file") ok"
exit $((failures > 0))
