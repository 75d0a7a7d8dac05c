#!/usr/bin/env bash
# Time from exec to the first mapped window: tellbox against zenity --info and xmessage,
# on one Xvfb of the benchmark's own, with a session bus of its own as on a desktop.
# bench/first_window.c does the timing. The three take turns, RUNS rounds after one
# warm-up round that is not counted; prints each median and tellbox's ratios to the others.
#
#   bench/linux-first-window.sh [RUNS] [PATH-TO-TELLBOX]   defaults: 15, the native build's
set -euo pipefail
cd "$(dirname "$0")/.."

runs=${1:-15}
tellbox=${2:-build/native/src/platform/linux/tellbox}
[ -x "$tellbox" ] || { echo "no $tellbox: run cmake --workflow --preset native first" >&2; exit 1; }

scratch=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$scratch"
}
trap cleanup EXIT

first_window=$scratch/first_window
cc -O2 -Wall -Wextra -Wpedantic -Wshadow -Wconversion -o "$first_window" bench/first_window.c -lX11

# Waits up to 10 s for a server to write its first line to a file.
wait_for_line() {
    for _ in $(seq 500); do [ -s "$1" ] && return 0; sleep 0.02; done
    echo "$2 did not start" >&2
    exit 1
}

Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 3>"$scratch/display" 2>/dev/null &
pids+=($!)
wait_for_line "$scratch/display" Xvfb
DISPLAY=:$(cat "$scratch/display")
export DISPLAY GDK_BACKEND=x11 XDG_RUNTIME_DIR=$scratch
unset WAYLAND_DISPLAY

# The bus starts after the display, as on a desktop: the accessibility bus it launches
# then announces itself on the root window, where GTK programs look first.
dbus-daemon --session --nofork --print-address=3 3>"$scratch/bus" >/dev/null 2>&1 &
pids+=($!)
wait_for_line "$scratch/bus" dbus-daemon
DBUS_SESSION_BUS_ADDRESS=$(cat "$scratch/bus")
export DBUS_SESSION_BUS_ADDRESS

programs=(tellbox zenity xmessage)
time_program() { # prints one exec-to-window time, in ms
    case $1 in
    tellbox) "$first_window" "$tellbox" '"Disk C: 90% full,\nplease clean up", Disk monitor' ;;
    zenity) "$first_window" zenity --info --title='Disk monitor' --text='Disk C: 90% full,\nplease clean up' ;;
    xmessage) "$first_window" xmessage -title 'Disk monitor' 'Disk C: 90% full, please clean up' ;;
    esac
}

for round in $(seq 0 "$runs"); do
    for program in "${programs[@]}"; do
        ms=$(time_program "$program" 2>/dev/null)
        if [ "$round" -gt 0 ]; then echo "$program $ms"; fi
    done
done >"$scratch/times"

times_of() { grep "^$1 " "$scratch/times" | cut -d' ' -f2 | sort -g; }
median() {
    times_of "$1" | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

echo "exec to first mapped window, $runs runs each, $(nproc) CPUs"
for program in "${programs[@]}"; do
    printf '  %-9s median %6.1f ms   (fastest %6.1f, slowest %6.1f)\n' "$program" \
        "$(median "$program")" "$(times_of "$program" | head -n 1)" "$(times_of "$program" | tail -n 1)"
done
awk -v t="$(median tellbox)" -v z="$(median zenity)" -v x="$(median xmessage)" 'BEGIN {
    printf "  tellbox / zenity   = %.2f\n  tellbox / xmessage = %.2f\n", t / z, t / x }'
