#!/usr/bin/env bash
# Every picture the README shows exists beside it, under the name it gives:
# Markdown images ![...](path) and HTML <img src="path">.
#
# usage: readme_images_test.sh README.md
set -uo pipefail
readme=$1
dir=$(dirname "$readme")

images=$( { grep -oE '!\[[^]]*\]\([^)[:space:]]+' "$readme" | sed -E 's/.*\(//'
            grep -oiE '<img[^>]*src="[^"]+"' "$readme" | sed -E 's/.*src="//I; s/"$//'; } | sort -u)
status=0
for image in $images; do
  case "$image" in *://*) echo "FAIL: the README shows a picture from elsewhere: $image" >&2; status=1; continue ;; esac
  [ -s "$dir/${image%%#*}" ] || { echo "FAIL: the README shows $image, which does not exist" >&2; status=1; }
done
[ "$status" = 0 ] && echo "README pictures: $(echo $images | wc -w), all present"
exit $status
