#!/usr/bin/env bash
# Renders the Linux icon theme's PNGs, resources/icon/tellbox-{16,32,48}.png, from the
# SVG art in resources/icon/ (the same drawings as in tellbox.ico). Needs rsvg-convert
# (librsvg2-bin) and convert (ImageMagick). The PNGs are committed, so a build never
# runs this and the package does not depend on the renderer's version.
set -euo pipefail

icon=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/icon

# render SIZE SVG: writes tellbox-SIZE.png as RGBA without dates or other text chunks.
render() {
    local size=$1 art=$2 tmp
    tmp=$(mktemp --suffix=.png)
    rsvg-convert -w "$size" -h "$size" "$icon/$art" -o "$tmp"
    convert "$tmp" -strip -define png:exclude-chunks=date,time "PNG32:$icon/tellbox-$size.png"
    rm -f "$tmp"
}

render 16 tellbox-16.svg
render 32 tellbox-32.svg
render 48 tellbox.svg
file "$icon"/tellbox-*.png
