#!/bin/bash
# Draws the console library's 29 icons (ImageMagick): a shape in a colour of its own with the
# table index on it, 32x32 (icon_<id>.png) and 16x16 (icon_<id>_16.png).
set -euo pipefail
cd "$(dirname "$0")"
ids=(1001 1028 1002 1005 1006 1009 1015 1025 1026 1027 1030 1031 1039 1040 1043 1044 1045 1042
     1049 1051 1053 1054 1055 1059 1064 1067 1068 1076 1029)
shape() {  # $1 index, $2 size: an ImageMagick draw primitive
  local s=$2 m=$(( $2 - 1 )) h=$(( $2 / 2 ))
  case $(( $1 % 4 )) in
    0) echo "circle $h,$h $h,1" ;;
    1) echo "roundrectangle 1,1 $(( m - 1 )),$(( m - 1 )) $(( s / 6 )),$(( s / 6 ))" ;;
    2) echo "polygon $h,0 $m,$h $h,$m 0,$h" ;;
    3) echo "polygon $h,1 $m,$(( m - 1 )) 0,$(( m - 1 ))" ;;
  esac
}
for i in "${!ids[@]}"; do
  id=${ids[$i]}
  hue=$(( (i * 360 * 7 / 29) % 360 ))
  colour="hsl($hue,75%,$(( 38 + (i % 3) * 8 ))%)"
  convert -size 32x32 xc:none -fill "$colour" -stroke black -strokewidth 1 -draw "$(shape "$i" 32)" \
    -fill white -stroke none -font DejaVu-Sans-Bold -pointsize 13 -gravity center -annotate +0+1 "$i" \
    -strip "PNG32:icon_${id}.png"
  convert -size 16x16 xc:none -fill "$colour" -stroke black -strokewidth 1 -draw "$(shape "$i" 16)" \
    -fill white -stroke none -font DejaVu-Sans-Bold -pointsize 8 -gravity center -annotate +0+1 "$i" \
    -strip "PNG32:icon_${id}_16.png"
done
