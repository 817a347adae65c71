#!/bin/sh
# Renders the icon's PNG sizes from alphamask.svg (package librsvg2-bin).
set -e
cd "$(dirname "$0")"
for size in 48 128 256; do
    rsvg-convert -w $size -h $size alphamask.svg -o alphamask-$size.png
done
