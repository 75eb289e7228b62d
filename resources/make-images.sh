#!/usr/bin/env bash
# Makes the program's images from the shared photos and simple drawings:
# sample.bmp (the preview's 220 x 220 24-bit sample, a crop of astronaut.png),
# swatch.bmp (the 16 x 16 16-color menu swatch) and app.ico (the program icon).
# The results are kept in the repository; run again only to change them.
set -euo pipefail
cd "$(dirname "$0")"
photos=${PHOTOS:-../../shared/photos}

convert "$photos/astronaut.png" -crop 220x220+115+0 +repage -type TrueColor BMP3:sample.bmp

# The swatch: color-table entry 0 everywhere but the top row and the left
# column, which are entry 7 (gray 0x808080); the standard 16-color table.
python3 - <<'PY'
import struct
pal = [(0, 0, 0), (0x80, 0, 0), (0, 0x80, 0), (0x80, 0x80, 0), (0, 0, 0x80), (0x80, 0, 0x80),
       (0, 0x80, 0x80), (0x80, 0x80, 0x80), (0xC0, 0xC0, 0xC0), (0xFF, 0, 0), (0, 0xFF, 0),
       (0xFF, 0xFF, 0), (0, 0, 0xFF), (0xFF, 0, 0xFF), (0, 0xFF, 0xFF), (0xFF, 0xFF, 0xFF)]
w = h = 16
pixels = bytearray()
for y in range(h - 1, -1, -1):  # bottom-up rows
    row = [7 if (y == 0 or x == 0) else 0 for x in range(w)]
    for i in range(0, w, 2):
        pixels.append((row[i] << 4) | row[i + 1])
table = b''.join(bytes((b, g, r, 0)) for (r, g, b) in pal)
info = struct.pack('<IiiHHIIiiII', 40, w, h, 1, 4, 0, len(pixels), 2835, 2835, 16, 0)
offset = 14 + 40 + len(table)
head = b'BM' + struct.pack('<IHHI', offset + len(pixels), 0, 0, offset)
open('swatch.bmp', 'wb').write(head + info + table + pixels)
PY

# The icon: a small photo (sky, sun, hill) with a resize corner, at 48, 32
# and 16 pixels.
draw_icon() {  # size, output
  local s=$1
  convert -size 48x48 xc:none \
    -fill '#2b5fa8' -draw 'roundrectangle 2,6 41,41 3,3' \
    -fill '#8cc4ef' -draw 'rectangle 5,9 38,38' \
    -fill '#ffd23f' -draw 'circle 29,17 33,17' \
    -fill '#3f8f3a' -draw 'polygon 5,38 15,22 24,32 30,26 38,34 38,38' \
    -fill '#f05a28' -draw 'polygon 46,46 46,28 28,46' \
    -fill white -draw 'polygon 43,43 43,34 34,43' \
    -resize "${s}x${s}" "$2"
}
draw_icon 48 /tmp/vr-icon-48.png
draw_icon 32 /tmp/vr-icon-32.png
draw_icon 16 /tmp/vr-icon-16.png
convert /tmp/vr-icon-48.png /tmp/vr-icon-32.png /tmp/vr-icon-16.png app.ico
rm -f /tmp/vr-icon-48.png /tmp/vr-icon-32.png /tmp/vr-icon-16.png
