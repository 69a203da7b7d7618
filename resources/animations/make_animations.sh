#!/bin/bash
# Draws the two search animations of the database wizard (ImageMagick), 48x48 looping GIFs:
# anim_1062.gif, a magnifier sweeping over a row of files (files being counted), and
# anim_1083.gif, a sheet moving from a folder into a table (files being read).
set -euo pipefail
cd "$(dirname "$0")"
frames=()
for i in 0 1 2 3 4 5 6 7; do
  x=$(( 8 + (i < 4 ? i : 7 - i) * 8 ))
  f=$(mktemp --suffix=.png); frames+=("$f")
  convert -size 48x48 xc:white -stroke '#555' -fill '#fdf6c8' \
    -draw "rectangle 4,28 14,44" -draw "rectangle 18,28 28,44" -draw "rectangle 32,28 42,44" \
    -fill none -stroke '#2a5db0' -strokewidth 3 -draw "circle $x,14 $((x + 7)),14" \
    -draw "line $((x + 5)),19 $((x + 11)),26" -strip "$f"
done
convert -delay 12 -loop 0 "${frames[@]}" anim_1062.gif
rm -f "${frames[@]}"; frames=()
for i in 0 1 2 3 4 5 6 7; do
  x=$(( 6 + i * 3 )); y=$(( 16 - (i < 4 ? i : 7 - i) * 3 ))
  f=$(mktemp --suffix=.png); frames+=("$f")
  convert -size 48x48 xc:white -stroke '#8a6d1c' -fill '#f0c850' -draw "rectangle 2,26 20,42" \
    -stroke '#444' -fill '#dde8f8' -draw "rectangle 28,22 46,44" \
    -draw "line 28,29 46,29" -draw "line 28,36 46,36" -draw "line 37,22 37,44" \
    -fill white -stroke '#333' -draw "rectangle $x,$y $((x + 10)),$((y + 13))" -strip "$f"
done
convert -delay 12 -loop 0 "${frames[@]}" anim_1083.gif
rm -f "${frames[@]}"
