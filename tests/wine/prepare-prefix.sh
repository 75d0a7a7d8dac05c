#!/usr/bin/env bash
# Makes a Wine prefix for the tests: prepare-prefix.sh PREFIX GRAPHICS-DRIVER
# The null driver keeps every window real to the Windows API but draws nothing, and
# needs no display; the x11 driver draws on $DISPLAY, frame and title bar included, since
# the test displays run no window manager. The frame's buttons are glyphs of Wine's own
# Marlett (Debian's fonts-wine; this Wine reads it only from the prefix's Fonts folder),
# not the letters that stand for them. Wine's own Tahoma is left out: it has no Greek or
# Cyrillic, while the DejaVu Sans that Wine takes instead has.
set -euo pipefail
prefix=$1 driver=$2
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree=;mshtml="

if [ ! -f "$prefix/.ready-$driver" ]; then
    rm -rf "$prefix"
    mkdir -p "$prefix"
    DISPLAY= wineboot -i
    wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d "$driver" /f >/dev/null
    if [ "$driver" = x11 ]; then
        wine reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /d N /f >/dev/null
    fi
    wineserver -w
    touch "$prefix/.ready-$driver"
fi
if [ "$driver" = x11 ]; then
    cp -n /usr/share/wine/fonts/marlett.ttf "$prefix/drive_c/windows/Fonts/"
fi
echo "Wine prefix $prefix ready, graphics driver $driver"
