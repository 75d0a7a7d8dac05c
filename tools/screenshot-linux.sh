#!/usr/bin/env bash
# Takes the README's picture of the Linux box: shows the typical message on an Xvfb of
# its own (with Openbox drawing the title bar, when it is installed), grabs the screen
# and writes the window, frame included, to docs/linux-box.png.
#
#   tools/screenshot-linux.sh [PATH-TO-TELLBOX]      default: the native build's tellbox
set -euo pipefail
cd "$(dirname "$0")/.."

program=${1:-build/native/src/platform/linux/tellbox}
output=docs/linux-box.png
message='"Disk C: 90% full,\nplease clean up", Disk monitor'

scratch=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$scratch"
}
trap cleanup EXIT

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

Xvfb -displayfd 3 -nolisten tcp -screen 0 640x400x24 3>"$scratch/display" 2>/dev/null &
pids+=($!)
wait_until Xvfb test -s "$scratch/display"
DISPLAY=:$(cat "$scratch/display")
export DISPLAY

framed=false
if command -v openbox >/dev/null; then
    framed=true
    openbox --sm-disable >/dev/null 2>&1 &
    pids+=($!)
    wait_until openbox sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"'
fi

NO_AT_BRIDGE=1 GDK_BACKEND=x11 "$program" "$message" &
pids+=($!)
box=$!
window_of_box() { xdotool search --onlyvisible --pid "$box" | head -n 1 | grep .; }
wait_until "the box" window_of_box
window=$(window_of_box)
frame_extents() { xprop -id "$window" _NET_FRAME_EXTENTS | sed -n 's/.* = //p' | tr -d ',' | grep .; }
if $framed; then wait_until "the frame" frame_extents; fi
sleep 0.5 # lets GTK and the window manager finish drawing

read -r x y width height < <(xwininfo -id "$window" |
    awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
         /Width:/ {w=$NF} /Height:/ {h=$NF} END {print x, y, w, h}')
read -r left right top bottom < <(frame_extents || echo 0 0 0 0) # the frame: none without a WM

import -window root "$scratch/screen.png"
convert "$scratch/screen.png" \
    -crop "$((width + left + right))x$((height + top + bottom))+$((x - left))+$((y - top))" \
    +repage -strip "$output"
echo "wrote $output ($((width + left + right))x$((height + top + bottom)))"
