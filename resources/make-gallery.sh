#!/usr/bin/env bash
# Renders the gallery pictures of help/Gallery.html with the preview's own
# code (tools/make_gallery_win.cpp) under Wine. The pictures are kept in the
# repository; run again only when an effect changes.
#
# usage: resources/make-gallery.sh [WINDOWS_BUILD_FOLDER]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build/windows}
cmake --build "$build" --target make_gallery >/dev/null
prefix=$build/wineprefix
out=$(WINEPREFIX=$prefix WINEDEBUG=-all winepath -w "$here/resources/help" 2>/dev/null)
"$here/scripts/wine-run.sh" "$prefix" "$build/ui/make_gallery.exe" "$out"
