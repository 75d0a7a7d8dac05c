#!/bin/bash
# Rebuilds resources/tellbox.ico from the SVG art in resources/icon/.
# Needs rsvg-convert (librsvg2-bin), convert (ImageMagick) and icotool
# (icoutils). The finished .ico is committed, so a normal build never runs this.
#
# Image order in the .ico: 32x32 1-bit, 32x32 4-bit, 16x16 4-bit,
# 48x48 8-bit, 32x32 8-bit, 16x16 8-bit, then 48, 32 and 16 px 32-bit with
# alpha. All are stored as BMP/DIB. Paletted images get on/off transparency.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
art=$here/icon/tellbox.svg
art32=$here/icon/tellbox-32.svg
art16=$here/icon/tellbox-16.svg
out=$here/tellbox.ico

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# png_out DEST CONVERT-ARGS...: writes RGBA PNG without dates or other text
# chunks, so the output is repeatable.
png_out() { local dst=$1; shift; convert "$@" -strip \
    -define png:exclude-chunks=date,time "PNG32:$dst"; }

# Full-colour renderings with smooth alpha.
rsvg-convert -w 48 -h 48 "$art" -o "$tmp/r48.png"
rsvg-convert -w 32 -h 32 "$art32" -o "$tmp/r32.png"
rsvg-convert -w 16 -h 16 "$art16" -o "$tmp/r16.png"
for s in 48 32 16; do
    png_out "$tmp/c$s.png" "$tmp/r$s.png"
done

# Paletted variants: alpha cut at 50%, transparent pixels set to black, then
# the colours reduced without dithering. icotool stores transparent pixels
# as black in the palette, so one entry is left free for it.
quant() { # quant SIZE COLOURS
    png_out "$tmp/p$1x$2.png" "$tmp/r$1.png" \
        -channel A -threshold 50% +channel \
        -background black -alpha background \
        +dither -colors "$2"
}
quant 32 15
quant 16 15
quant 48 255
quant 32 255
quant 16 255

# Two-colour image: black for the outline and the "i", white for the bubble.
# icotool turns transparent pixels black, so black has to be one of the two
# colours. The cut favours black so that thin diagonal edges stay unbroken.
png_out "$tmp/p32x2.png" "$tmp/r32.png" \
    \( -clone 0 -alpha off -colorspace Gray -threshold 65% \) \
    \( -clone 0 -alpha extract -threshold 50% \) \
    -delete 0 -alpha off -compose CopyOpacity -composite -colorspace sRGB

icotool -c -o "$tmp/tellbox.ico" \
    -b 1 "$tmp/p32x2.png" \
    -b 4 "$tmp/p32x15.png" "$tmp/p16x15.png" \
    -b 8 "$tmp/p48x255.png" "$tmp/p32x255.png" "$tmp/p16x255.png" \
    -b 32 "$tmp/c48.png" "$tmp/c32.png" "$tmp/c16.png"

# icotool only warns when an image needs more bits than asked for, so check
# the result before replacing the old icon.
want='32x32x1 32x32x4 16x16x4 48x48x8 32x32x8 16x16x8 48x48x32 32x32x32 16x16x32'
got=$(icotool -l "$tmp/tellbox.ico" |
    sed -n 's/.*--width=\([0-9]*\) --height=\([0-9]*\) --bit-depth=\([0-9]*\).*/\1x\2x\3/p' |
    tr '\n' ' ')
if [ "${got% }" != "$want" ]; then
    echo "make-icon.sh: unexpected images: ${got% }" >&2
    exit 1
fi

mv "$tmp/tellbox.ico" "$out"
icotool -l "$out"
