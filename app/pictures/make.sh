#!/bin/sh
# Draws the pictures of the tool with ImageMagick. The theme is the command
# strip's yellow-orange (255, 207, 3); the motif is a picture with a soft
# transparent edge beside its grey alpha mask.
set -e
cd "$(dirname "$0")"
STRIP='rgb(255,207,3)'
ORANGE='rgb(255,120,0)'
FONT=DejaVu-Sans-Bold
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# motif SIZE SQUARE OUT: left half the picture over a checkerboard, right
# half its mask.
motif() {
    size=$1 square=$2 out=$3
    half=$((size / 2))
    convert -size ${size}x${size} xc: -fx "(floor(i/$square)+floor(j/$square))%2 ? 0.80 : 1" \
        "$tmp/board.png"
    convert -size ${size}x${size} "radial-gradient:rgba(255,120,0,1)-rgba(255,120,0,0)" \
        -channel A -level 0,70% +channel "$tmp/disc.png"
    convert "$tmp/board.png" "$tmp/disc.png" -composite -crop ${half}x${size}+0+0 +repage "$tmp/left.png"
    convert "$tmp/disc.png" -alpha extract -crop $((size - half))x${size}+${half}+0 +repage "$tmp/right.png"
    convert "$tmp/left.png" "$tmp/right.png" +append \
        -fill none -stroke black -strokewidth 1 -draw "line $half,0 $half,$size" "$out"
}

# The decorative picture of the strip: 139 x 155.
motif 121 11 "$tmp/motif121.png"
convert -size 139x155 "xc:$STRIP" \
    -fill black -draw "roundrectangle 4,2 134,132 8,8" \
    "$tmp/motif121.png" -geometry +9+7 -composite \
    -font $FONT -pointsize 14 -fill black -gravity south -annotate +0+3 "PNG → BMP" \
    -alpha off -type TrueColor BMP3:Image3.bmp

# The about button: 126 x 25 (the box shows the left 121 columns).
convert -size 126x25 "gradient:rgb(255,170,0)-$STRIP" \
    -fill black -draw "roundrectangle 0,0 120,24 6,6" \
    -fill "$STRIP" -draw "roundrectangle 2,2 118,22 5,5" \
    -fill "$ORANGE" -draw "circle 16,12 16,4" \
    -font $FONT -pointsize 11 -fill white -gravity northwest -annotate +13+4 "i" \
    -font $FONT -pointsize 14 -fill black -annotate +44+3 "About" \
    -alpha off -type TrueColor BMP3:Image1.bmp

# The window icon: 32 x 32.
motif 28 4 "$tmp/motif28.png"
convert -size 32x32 "xc:$STRIP" "$tmp/motif28.png" -geometry +2+2 -composite \
    -alpha off -type TrueColor BMP3:Icon.bmp

# The about picture: 128 x 128, stored as JPEG.
motif 112 14 "$tmp/motif112.png"
convert -size 128x128 "xc:$STRIP" \
    -fill black -draw "roundrectangle 2,2 125,125 10,10" \
    "$tmp/motif112.png" -geometry +8+8 -composite \
    -quality 92 -sampling-factor 1x1 -interlace none -strip About.jpg
