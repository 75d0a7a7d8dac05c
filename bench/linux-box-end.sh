#!/usr/bin/env bash
# Time from Enter to the end of the process: tellbox with a short message, a run of
# 100,000 bytes with no break point and a 16 KB hex dump, on an Xvfb of the benchmark's
# own (started by tests/support/desktop.py). Each round starts the box, waits for its
# window, presses Enter at once (while a long text may still be going into the box)
# and times until the process has ended; one warm-up round, then RUNS rounds. Prints
# each text's median and slowest, against the goal of 1 s.
#
#   bench/linux-box-end.sh [RUNS] [PATH-TO-TELLBOX]   defaults: 9, the native build's
set -euo pipefail
cd "$(dirname "$0")/.."

texts=(short run hex)
declare -A label=([short]='short message' [run]='100 KB run' [hex]='16 KB hex dump')

argument_of() {
    case $1 in
    short) echo '"Disk C: 90% full,\nplease clean up", Disk monitor' ;;
    run) awk 'BEGIN { for (i = 0; i < 10000; ++i) printf "0123456789"; printf ", Run" }' ;;
    hex) awk 'BEGIN { for (i = 0; i < 8192; ++i) printf "%02x", (i * 37) % 256; printf ", Dump" }' ;;
    esac
}

now_ms() { echo $(($(date +%s%N) / 1000000)); }

# One round for text $1: prints the milliseconds from Enter to the end of tellbox.
time_end() {
    local argument pid window start status=0
    argument=$(argument_of "$1")
    "$tellbox" "$argument" 2>/dev/null &
    pid=$!
    window=$(xdotool search --sync --onlyvisible --pid "$pid" | head -n 1)
    xdotool windowfocus --sync "$window"
    start=$(now_ms)
    xdotool key Return
    wait "$pid" || status=$?
    [ "$status" -eq 0 ] || { echo "tellbox ended with $status" >&2; exit 1; }
    echo $(($(now_ms) - start))
}

if [ "${1:-}" = --rounds ]; then
    # On the desktop made for the rounds: --rounds RUNS TELLBOX
    runs=$2 tellbox=$3
    for round in $(seq 0 "$runs"); do
        for text in "${texts[@]}"; do
            ms=$(time_end "$text")
            if [ "$round" -gt 0 ]; then echo "$text $ms"; fi
        done
    done
    exit
fi

runs=${1:-9}
tellbox=$(realpath "${2:-build/native/src/platform/linux/tellbox}")
[ -x "$tellbox" ] || { echo "no $tellbox: run cmake --workflow --preset native first" >&2; exit 1; }
times=$(mktemp)
trap 'rm -f "$times"' EXIT
tests/support/desktop.py --x11 1024x768 -- "$0" --rounds "$runs" "$tellbox" >"$times"

echo "Enter to the end of tellbox, $runs runs each, $(nproc) CPUs"
for text in "${texts[@]}"; do
    grep "^$text " "$times" | cut -d' ' -f2 | sort -g | awk -v name="${label[$text]}" '
        { v[NR] = $1 }
        END { printf "  %-16s median %6.1f ms   (slowest %6.1f; goal: at most 1000)\n", name,
              (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2, v[NR] }'
done
