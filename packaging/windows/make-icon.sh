#!/usr/bin/env bash
# Draws VarnokeG.exe's icon (the shapes of packaging/linux/varnoke.svg) with ImageMagick and
# writes packaging/windows/varnoke.ico (16, 32 and 48 pixels). Run it after changing the SVG.
set -euo pipefail
cd "$(dirname "$0")"
big=$(mktemp --suffix=.png)
trap 'rm -f "$big"' EXIT
convert -size 64x64 xc:none \
  -fill '#1b1f24' -stroke '#6c7a89' -strokewidth 2 -draw 'roundrectangle 2,2 62,62 9,9' \
  -fill '#3a4d63' -stroke '#9fb3c8' -strokewidth 1.5 -draw 'roundrectangle 8,10 28,54 2,2' \
  -stroke none -fill '#c0c0c0' -draw 'rectangle 11,15 25,19' -draw 'rectangle 11,29 25,33' \
  -draw 'rectangle 11,36 25,40' -draw 'rectangle 11,43 25,47' \
  -fill '#ffd75f' -draw 'rectangle 11,22 25,26' -draw 'roundrectangle 40,20 56,30 1,1' \
  -fill none -stroke '#ffd75f' -strokewidth 2.5 -draw 'polyline 28,24 36,24' \
  -draw 'polyline 33,20 37,24 33,28' \
  -stroke none -fill '#7fd38a' -draw 'roundrectangle 40,36 56,46 1,1' \
  -fill none -stroke '#7fd38a' -strokewidth 2.5 -draw 'polyline 38,41 30,41' \
  -draw 'polyline 33,37 29,41 33,45' \
  "$big"
convert "$big" -define icon:auto-resize=48,32,16 varnoke.ico
