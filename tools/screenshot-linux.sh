#!/usr/bin/env bash
# Takes the README's pictures of the Linux box, each on a display of its own:
#   docs/linux-box.png          the typical message on Xvfb (with Openbox drawing the
#                               title bar, when it is installed), the window and its frame
#   docs/linux-box-long.png     120 lines on a 1024x768 Xvfb: the whole screen, the text
#                               scrolling and OK under it
#   docs/linux-box-wayland.png  the typical message on a headless Weston, where GTK draws
#                               the title bar itself
#
#   tools/screenshot-linux.sh [PATH-TO-TELLBOX]      default: the native build's tellbox
set -euo pipefail
cd "$(dirname "$0")/.."

program=$(realpath "${1:-build/native/src/platform/linux/tellbox}")
message='"Disk C: 90% full,\nplease clean up", Disk monitor'
long_message="\"$(seq -f 'Line %g of the nightly backup log' -s '\n' 120)\", Backup log"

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

# Starts an Xvfb of the given screen size and exports its DISPLAY.
start_xvfb() {
    rm -f "$scratch/display"
    Xvfb -displayfd 3 -nolisten tcp -screen 0 "$1" 3>"$scratch/display" 2>/dev/null &
    pids+=($!)
    wait_until Xvfb test -s "$scratch/display"
    DISPLAY=:$(cat "$scratch/display")
    export DISPLAY
}

# Shows the box for $1 on the current display; sets box and window.
show_box() {
    NO_AT_BRIDGE=1 GDK_BACKEND=x11 "$program" "$1" &
    pids+=($!)
    box=$!
    wait_until "the box" window_of_box
    window=$(window_of_box)
}
window_of_box() { xdotool search --onlyvisible --pid "$box" | head -n 1 | grep .; }

# The typical message, its frame drawn by Openbox where there is one.
shoot_framed_box() {
    local output=docs/linux-box.png framed=false
    start_xvfb 640x400x24
    if command -v openbox >/dev/null; then
        framed=true
        openbox --sm-disable >/dev/null 2>&1 &
        pids+=($!)
        wait_until openbox sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"'
    fi
    show_box "$message"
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

# 120 lines on a 1024x768 screen: the whole screen, to show the box fits on it.
shoot_long_box() {
    local output=docs/linux-box-long.png
    start_xvfb 1024x768x24
    show_box "$long_message"
    sleep 0.5
    import -window root "$scratch/screen.png"
    convert "$scratch/screen.png" -resize 50% -strip "$output"
    echo "wrote $output (the 1024x768 screen at half size)"
}

# The typical message on a headless Weston; weston-screenshooter takes the screen.
shoot_wayland_box() {
    local output=docs/linux-box-wayland.png runtime=$scratch/runtime
    mkdir -m 700 "$runtime"
    XDG_RUNTIME_DIR=$runtime weston --backend=headless-backend.so --socket=tellbox-shot \
        --width=480 --height=300 --use-pixman --no-config --debug >/dev/null 2>&1 &
    pids+=($!)
    wait_until weston test -S "$runtime/tellbox-shot"
    env -u DISPLAY XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY=tellbox-shot NO_AT_BRIDGE=1 \
        "$program" "$message" 2>/dev/null &
    pids+=($!)
    sleep 1.5 # no window list to wait on without a seat: give the box time to draw
    (cd "$scratch" && env -u DISPLAY XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY=tellbox-shot \
        weston-screenshooter >/dev/null)
    convert "$scratch"/wayland-screenshot-*.png -crop 480x268+0+32 +repage -strip "$output"
    echo "wrote $output (the Weston screen below its panel)"
}

shoot_framed_box
shoot_long_box
shoot_wayland_box
