#!/usr/bin/env bash
# Time from an answer to the end of the process: tellbox with a short message and with
# texts that used to freeze it, on an Xvfb of the benchmark's own (started by
# tests/support/desktop.py). Each round starts the box, waits for its window, waits
# WAIT seconds more (default 0.5: the rest of a long text is still going in), answers
# it with Enter, Escape or the close button (a WM_DELETE_WINDOW request, as a window
# manager sends, by the tests' request_close helper) and times until the process has
# ended; one warm-up round of the short message, then RUNS rounds. Prints each text's
# and ending's median and slowest, against the goal of 0.5 s.
#
# The texts: a short message; a run of 100,000 bytes with no break point; a 16 KB hex
# dump; 4 MB and 2 MB of prose in one paragraph (words joined by the shell, as
# `tellbox $(cat file)` gives them, in phrases of about 100 bytes; the stack limit is
# raised so the kernel takes 4 MB of arguments); one letter under 50,000 combining accents (100 KB in one
# argument); 100 lines of 10,000 tabs (\t escapes, a word a line); 100,000 words;
# 5.5 MB of line feeds (43 words of 128,000 raw line feeds); 2,000 letters under 400
# combining accents each (a letter a word, 1.6 MB); 300 chains of 80 women joined by
# zero-width joiners (a chain a word, 167 KB).
#
#   bench/linux-box-end.sh [RUNS] [PATH-TO-TELLBOX]   defaults: 9, the native build's
#   ENDINGS='Return Escape close' TEXTS='...' WAIT=0.5 choose what is timed
set -euo pipefail
cd "$(dirname "$0")/.."

all_texts=(short run hex prose4m prose2m marks tabs words feeds zalgo joined)
declare -A label=([short]='short message' [run]='100 KB run' [hex]='16 KB hex dump'
    [prose4m]='4 MB prose' [prose2m]='2 MB prose' [marks]='50,000 accents'
    [tabs]='100x10,000 tabs' [words]='100,000 words' [feeds]='5.5 MB of line feeds'
    [zalgo]='2,000x400 accents' [joined]='300 ZWJ chains')

# Each text's words, one a line, the last one ending in ", Title".
write_words() {
    case $1 in
    short) echo '"Disk C: 90% full,\nplease clean up", Disk monitor' ;;
    run) awk 'BEGIN { for (i = 0; i < 10000; ++i) printf "0123456789"; print ", Run" }' ;;
    hex) awk 'BEGIN { for (i = 0; i < 8192; ++i) printf "%02x", (i * 37) % 256; print ", Dump" }' ;;
    prose4m | prose2m)
        # Phrases of about 100 bytes a word: the kernel takes at most 6 MB of strings
        # and their pointers together.
        awk -v bytes=$((${1:5:1} * 1000000)) 'BEGIN {
            split("lorem ipsum dolor sit amet consectetur adipiscing elit sed do", w, " ")
            for (n = 0; n < bytes; n += length(line) + 1) {
                line = w[1 + (i++ % 10)]
                while (length(line) < 100) line = line " " w[1 + (i++ % 10)]
                print line
            }
            print "end, Prose" }' ;;
    marks) awk 'BEGIN { printf "a"; for (i = 0; i < 50000; ++i) printf "\xcc\x81"; print ", Accents" }' ;;
    tabs) awk 'BEGIN { for (l = 0; l < 100; ++l) { for (i = 0; i < 10000; ++i) printf "\\t"; print "\\n" }
                       print "end, Tabs" }' ;;
    words) awk 'BEGIN { for (i = 0; i < 100000; ++i) printf "item%05d%s\n", i, (i == 99999 ? "," : "")
                        print "Words" }' ;;
    zalgo) awk 'BEGIN { for (l = 0; l < 2000; ++l) {
                            printf "%c", 97 + l % 26; for (i = 0; i < 400; ++i) printf "\xcc\x81"; print "" }
                        print "end, Zalgo" }' ;;
    joined) awk 'BEGIN { for (c = 0; c < 300; ++c) {
                             printf "\xf0\x9f\x91\xa9"; for (i = 1; i < 80; ++i) printf "\xe2\x80\x8d\xf0\x9f\x91\xa9"
                             print "" }
                         print "end, Joined" }' ;;
    feeds) # NUL-separated: each word is 128,000 raw line feeds
        awk 'BEGIN { for (w = 0; w < 43; ++w) { for (i = 0; i < 128000; ++i) printf "\n"; printf "%c", 0 }
                     printf "end, Feeds%c", 0 }' ;;
    esac
}

now_ms() { echo $(($(date +%s%N) / 1000000)); }

# One round for text $1, ending $2: prints the milliseconds from the answer to the end
# of tellbox.
time_end() {
    local pid window start status=0
    local -a words
    if [ "$1" = feeds ]; then mapfile -d '' -t words <"$scratch/$1"; else mapfile -t words <"$scratch/$1"; fi
    (ulimit -s 65536 && exec "$tellbox" "${words[@]}") 2>/dev/null &
    pid=$!
    window=$(timeout 120 xdotool search --sync --onlyvisible --pid "$pid" | head -n 1)
    [ -n "$window" ] || { echo "no window for $1" >&2; kill "$pid"; exit 1; }
    xdotool windowfocus --sync "$window"
    sleep "$wait"
    start=$(now_ms)
    case $2 in
    close) "$request_close" "$window" ;;
    *) xdotool key "$2" ;;
    esac
    wait "$pid" || status=$?
    [ "$status" -eq 0 ] || { echo "tellbox ended with $status" >&2; exit 1; }
    echo $(($(now_ms) - start))
}

if [ "${1:-}" = --rounds ]; then
    # On the desktop made for the rounds: --rounds RUNS
    runs=$2
    time_end short Return >/dev/null
    for round in $(seq 1 "$runs"); do
        for text in $texts; do
            for ending in $endings; do
                echo "$text $ending $(time_end "$text" "$ending")"
            done
        done
    done
    exit
fi

runs=${1:-9}
tellbox=$(realpath "${2:-build/native/src/platform/linux/tellbox}")
request_close=$(realpath build/native/tests/linux/request_close)
[ -x "$tellbox" ] || { echo "no $tellbox: run cmake --workflow --preset native first" >&2; exit 1; }
[ -x "$request_close" ] || { echo "no $request_close: build the native preset" >&2; exit 1; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export texts=${TEXTS:-${all_texts[*]}} endings=${ENDINGS:-Return Escape close} wait=${WAIT:-0.5}
export tellbox request_close scratch
for text in short $texts; do write_words "$text" >"$scratch/$text"; done
tests/support/desktop.py --x11 1024x768 -- "$0" --rounds "$runs" >"$scratch/times"

echo "Answer to the end of tellbox, ${wait} s after the window appeared, $runs runs each, $(nproc) CPUs"
for text in $texts; do
    for ending in $endings; do
        grep "^$text $ending " "$scratch/times" | cut -d' ' -f3 | sort -g | awk \
            -v name="${label[$text]}, $ending" '
            { v[NR] = $1 }
            END { printf "  %-28s median %7.1f ms   (slowest %7.1f; goal: at most 500)\n", name,
                  (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2, v[NR] }'
    done
done
