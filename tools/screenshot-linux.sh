#!/usr/bin/env bash
# Takes the README's pictures of the Linux box, each on a desktop of its own that
# tests/support/desktop.py starts:
#   docs/linux-box.png          the typical message on Xvfb (with Openbox drawing the
#                               title bar, when it is installed), the window and its frame
#   docs/linux-box-title.png    a short message with a long title, framed the same way:
#                               the box is as wide as its title
#   docs/linux-box-long.png     120 lines on a 1024x768 Xvfb: the whole screen, the text
#                               scrolling and OK under it
#   docs/linux-box-wayland.png  the typical message on Weston, where GTK draws the title
#                               bar itself; Weston has a seat, so the box has the focus
#
#   tools/screenshot-linux.sh [PATH-TO-TELLBOX]      default: the native build's tellbox
set -euo pipefail
cd "$(dirname "$0")/.."

message='"Disk C: 90% full,\nplease clean up", Disk monitor'

# Waits up to 10 s for a command to succeed.
wait_until() {
    local what=$1
    shift
    for _ in $(seq 500); do
        "$@" >/dev/null 2>&1 && return 0
        sleep 0.02
    done
    echo "screenshot-linux: timed out waiting for $what" >&2
    exit 1
}

# Shows the box for $1 on the current X display; sets box and window.
show_box() {
    NO_AT_BRIDGE=1 "$program" "$1" &
    box=$!
    wait_until "the box" window_of_box
    window=$(window_of_box)
}
window_of_box() { xdotool search --onlyvisible --pid "$box" | head -n 1 | grep .; }

# A message ($1), its frame drawn by Openbox where there is one, into $2.
shoot_framed() {
    local output=$2 framed=false
    if command -v openbox >/dev/null; then
        framed=true
        openbox --sm-disable >/dev/null 2>&1 &
        wait_until openbox sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"'
    fi
    show_box "$1"
    frame_extents() { xprop -id "$window" _NET_FRAME_EXTENTS | sed -n 's/.* = //p' | tr -d ',' | grep .; }
    if $framed; then wait_until "the frame" frame_extents; fi
    sleep 0.5 # lets GTK and the window manager finish drawing

    read -r x y width height < <(xwininfo -id "$window" |
        awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
             /Width:/ {w=$NF} /Height:/ {h=$NF} END {print x, y, w, h}')
    read -r left right top bottom < <(frame_extents || echo 0 0 0 0) # none without a WM
    import -window root "$scratch/screen.png"
    convert "$scratch/screen.png" \
        -crop "$((width + left + right))x$((height + top + bottom))+$((x - left))+$((y - top))" \
        +repage -strip "$output"
    echo "wrote $output ($((width + left + right))x$((height + top + bottom)))"
}

shoot_framed_box() { shoot_framed "$message" docs/linux-box.png; }
shoot_titled_box() { shoot_framed 'Done., Nightly backup of the accounts server' docs/linux-box-title.png; }

# 120 lines on a 1024x768 screen: the whole screen, to show the box fits on it.
shoot_long_box() {
    local output=docs/linux-box-long.png
    show_box "\"$(seq -f 'Line %g of the nightly backup log' -s '\n' 120)\", Backup log"
    sleep 0.5
    import -window root -strip "$output"
    echo "wrote $output (the whole 1024x768 screen)"
}

# The typical message on Weston; weston-screenshooter takes the screen.
shoot_wayland_box() {
    local output=docs/linux-box-wayland.png
    NO_AT_BRIDGE=1 "$program" "$message" 2>/dev/null &
    sleep 1.5 # Weston lists no windows to wait on: give the box time to draw
    (cd "$scratch" && weston-screenshooter >/dev/null)
    convert "$scratch"/wayland-screenshot-*.png -crop 480x268+0+32 +repage -strip "$output"
    echo "wrote $output (the Weston screen below its panel)"
}

if [ "${1:-}" = --shoot ]; then
    # One picture, run on the desktop made for it: --shoot WHICH PATH-TO-TELLBOX
    which=$2 program=$3
    scratch=$(mktemp -d)
    trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$scratch"' EXIT
    "shoot_$which"
    exit
fi

program=$(realpath "${1:-build/native/src/platform/linux/tellbox}")
desktop=tests/support/desktop.py
"$desktop" --x11 640x400 -- "$0" --shoot framed_box "$program"
"$desktop" --x11 640x400 -- "$0" --shoot titled_box "$program"
"$desktop" --x11 1024x768 -- "$0" --shoot long_box "$program"
"$desktop" --wayland 480x300 --seat --screenshots -- "$0" --shoot wayland_box "$program"
