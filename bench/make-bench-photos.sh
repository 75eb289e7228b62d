#!/bin/sh
# Makes the camera-like benchmark photos: a large real photograph from
# Debian's wallpaper package, scaled to 12 and 24 megapixels and encoded as a
# camera would (quality 92, 4:2:0). Idempotent: existing photos are kept.
#
#   bench/make-bench-photos.sh        prints the folder that holds them
#   bench/make-bench-photos.sh --set  also makes, in its set/ subfolder, a
#       12 and a 24 megapixel photo from each of the four largest files of at
#       least 8 megapixels in both wallpaper packages, and prints that
#       subfolder
set -eu

mode=${1:-}

out="${VR_CACHE_DIR:-$HOME/.cache/vantor-resize}/bench-photos"
photo12="$out/photo-12mp.jpg"
photo24="$out/photo-24mp.jpg"

if [ -s "$photo12" ] && [ -s "$photo24" ] && [ "$mode" != --set ]; then
    echo "$out"
    exit 0
fi

as_root() {
    if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi
}

need_pkgs=""
command -v convert >/dev/null 2>&1 || need_pkgs="$need_pkgs imagemagick"
if ! ls /usr/share/wallpapers/*/contents/images/*.jpg /usr/share/backgrounds/*.jpg \
        >/dev/null 2>&1 && ! dpkg -s lomiri-wallpapers-20.04 >/dev/null 2>&1 \
        && ! dpkg -s lomiri-wallpapers-16.04 >/dev/null 2>&1; then
    need_pkgs="$need_pkgs lomiri-wallpapers-20.04"
fi
if [ -n "$need_pkgs" ]; then
    as_root apt-get install -y --no-install-recommends $need_pkgs >/dev/null ||
        { as_root apt-get update >/dev/null && \
          as_root apt-get install -y --no-install-recommends $need_pkgs >/dev/null; }
fi

# The most detailed photograph that the wallpaper packages installed: the
# largest file (flat artwork compresses to far fewer bytes per pixel).
source=""
best=0
for pkg in lomiri-wallpapers-20.04 lomiri-wallpapers-16.04; do
    dpkg -s "$pkg" >/dev/null 2>&1 || continue
    for f in $(dpkg -L "$pkg" | grep -iE '\.jpe?g$'); do
        [ -f "$f" ] || continue
        size=$(stat -c %s "$f")
        if [ "$size" -gt "$best" ]; then
            best=$size
            source=$f
        fi
    done
done
if [ -z "$source" ]; then
    echo "make-bench-photos: no photograph found in the wallpaper packages" >&2
    exit 1
fi

mkdir -p "$out"
encode() {
    # $1 size (filled, then cropped to the middle), $2 output
    tmp="$2.tmp.$$"
    convert "$source" -auto-orient -resize "$1^" -gravity center -extent "$1" \
        -sampling-factor 4:2:0 -quality 92 -strip "jpeg:$tmp"
    mv "$tmp" "$2"
}
[ -s "$photo12" ] || encode 4000x3000 "$photo12"
[ -s "$photo24" ] || encode 5664x4248 "$photo24"

if [ "$mode" = --set ]; then
    set_dir="$out/set"
    if [ ! -e "$set_dir/.done" ]; then
        dpkg -s lomiri-wallpapers-16.04 >/dev/null 2>&1 ||
            as_root apt-get install -y --no-install-recommends lomiri-wallpapers-16.04 >/dev/null
        mkdir -p "$set_dir"
        for pkg in lomiri-wallpapers-20.04 lomiri-wallpapers-16.04; do
            dpkg -L "$pkg" | grep -iE '\.jpe?g$' || true
        done | sort -u | while read -r f; do
            [ -f "$f" ] || continue
            pixels=$(identify -format '%w %h' "$f" 2>/dev/null | awk '{ print $1 * $2 }')
            [ "${pixels:-0}" -ge 8000000 ] && echo "$(stat -c %s "$f") $f"
        done | sort -rn | head -n 4 | while read -r bytes source; do
            name=$(basename "$source" | sed 's/\.[^.]*$//')
            [ -s "$set_dir/$name-12mp.jpg" ] || encode 4000x3000 "$set_dir/$name-12mp.jpg"
            [ -s "$set_dir/$name-24mp.jpg" ] || encode 5664x4248 "$set_dir/$name-24mp.jpg"
        done
        touch "$set_dir/.done"
    fi
    echo "$set_dir"
    exit 0
fi
echo "$out"
