#!/usr/bin/env bash
# Time from exec to the first mapped window: tellbox against zenity --info and xmessage,
# on an Xvfb of the benchmark's own (started by tests/support/desktop.py), in two setups:
#
#   no session bus  DBUS_SESSION_BUS_ADDRESS, AT_SPI_BUS_ADDRESS and NO_AT_BRIDGE unset,
#                   as under a bare X session or over ssh -X
#   session bus     every program on a session bus started after the display, as on a
#                   desktop: the accessibility bridge is on and the bus starts the
#                   accessibility bus
#
# bench/first_window.c does the timing. Besides the short message, tellbox also shows
# big texts: a 127 KB log in one argument (2,500 lines joined with \n escapes), 1 MB
# in 100,000 separate words, a run of 100,000 bytes with no break point and a 16 KB hex
# dump (16,384 hex digits in one run); and texts that used to freeze the box: 4 MB of
# prose in one paragraph (phrases of about 100 bytes a word, joined by the program, with
# the stack limit raised so the kernel takes them), one letter under 50,000 combining
# accents, 100 lines of 10,000 tabs (\t escapes, a word a line); and clusters the view
# cuts: 2,000 letters under 400 combining accents each (a letter a word, 1.6 MB), 300
# chains of 80 women joined by zero-width joiners (a chain a word, 167 KB). All programs take
# turns, RUNS rounds after one warm-up round that is not counted. Each setup prints its
# medians and tellbox's ratios.
#
#   bench/linux-first-window.sh [RUNS] [PATH-TO-TELLBOX]   defaults: 9, the native build's
set -euo pipefail
cd "$(dirname "$0")/.."

# One argument: "line 0001: ...\nline 0002: ...", Log -- 2,500 lines of 50 bytes each,
# joined with the two characters \n, 130,000 bytes in all (a string may hold 128 KiB).
write_log_argument() {
    awk 'BEGIN {
        printf "\""
        for (i = 1; i <= 2500; ++i) {
            line = sprintf("line %04d: copied /srv/backup/part%04d.tar", i, i % 977)
            while (length(line) < 50) line = line "."
            printf "%s%s", (i > 1 ? "\\n" : ""), line
        }
        printf "\", Log"
    }'
}

# One word a line: item00000 to item99999 (10 bytes each with its terminator, 1 MB in
# all, with 800 KB of argv pointers well under the 2 MB the kernel allows), the last one
# ending in the comma before the title.
write_words() {
    awk 'BEGIN { for (i = 0; i < 100000; ++i) printf "item%05d%s\n", i, (i == 99999 ? "," : "")
                 print "Words" }'
}

# 100,000 digits with no blank, and the hex digits of 8 KiB of bytes, then their titles.
write_run() { awk 'BEGIN { for (i = 0; i < 10000; ++i) printf "0123456789"; printf ", Run" }'; }
write_hex_dump() {
    awk 'BEGIN { for (i = 0; i < 8192; ++i) printf "%02x", (i * 37) % 256; printf ", Dump" }'
}

write_prose() {
    awk 'BEGIN {
        split("lorem ipsum dolor sit amet consectetur adipiscing elit sed do", w, " ")
        for (n = 0; n < 4000000; n += length(line) + 1) {
            line = w[1 + (i++ % 10)]
            while (length(line) < 100) line = line " " w[1 + (i++ % 10)]
            print line
        }
        print "end, Prose" }'
}
write_marks() { awk 'BEGIN { printf "a"; for (i = 0; i < 50000; ++i) printf "\xcc\x81"; printf ", Accents" }'; }
write_tabs() {
    awk 'BEGIN { for (l = 0; l < 100; ++l) { for (i = 0; i < 10000; ++i) printf "\\t"; print "\\n" }
                 print "end, Tabs" }'
}
# A letter a word, each under 400 U+0301 (801 bytes); a chain a word, 80 U+1F469
# joined by U+200D (557 bytes).
write_zalgo() {
    awk 'BEGIN { for (l = 0; l < 2000; ++l) {
                     printf "%c", 97 + l % 26; for (i = 0; i < 400; ++i) printf "\xcc\x81"; print "" }
                 print "end, Zalgo" }'
}
write_joined() {
    awk 'BEGIN { for (c = 0; c < 300; ++c) {
                     printf "\xf0\x9f\x91\xa9"; for (i = 1; i < 80; ++i) printf "\xe2\x80\x8d\xf0\x9f\x91\xa9"
                     print "" }
                 print "end, Joined" }'
}

if [ "${1:-}" != --rounds ]; then
    # Once, for both setups, which see runs, tellbox and scratch in their environment.
    export runs=${1:-9} tellbox=${2:-build/native/src/platform/linux/tellbox}
    [ -x "$tellbox" ] || { echo "no $tellbox: run cmake --workflow --preset native first" >&2; exit 1; }
    scratch=$(mktemp -d)
    export scratch
    trap 'rm -rf "$scratch"' EXIT
    cc -O2 -Wall -Wextra -Wpedantic -Wshadow -Wconversion -o "$scratch/first_window" \
        bench/first_window.c -lX11
    write_log_argument >"$scratch/log"
    write_words >"$scratch/words"
    write_run >"$scratch/run"
    write_hex_dump >"$scratch/hex"
    write_prose >"$scratch/prose"
    write_marks >"$scratch/marks"
    write_tabs >"$scratch/tabs"
    write_zalgo >"$scratch/zalgo"
    write_joined >"$scratch/joined"
fi
first_window=$scratch/first_window

programs=(tellbox log words run hex prose marks tabs zalgo joined zenity xmessage)
declare -A label=([tellbox]=tellbox [log]='tellbox, 127 KB log' [words]='tellbox, 1 MB words'
    [run]='tellbox, 100 KB run' [hex]='tellbox, 16 KB hex' [prose]='tellbox, 4 MB prose'
    [marks]='tellbox, 50,000 accents' [tabs]='tellbox, 100x10,000 tabs'
    [zalgo]='tellbox, 2,000x400 acc.' [joined]='tellbox, 300 ZWJ chains'
    [zenity]='zenity --info' [xmessage]=xmessage)
time_program() { # prints one exec-to-window time, in ms
    case $1 in
    tellbox) "$first_window" "$tellbox" '"Disk C: 90% full,\nplease clean up", Disk monitor' ;;
    log) "$first_window" "$tellbox" "$log" ;;
    words) "$first_window" "$tellbox" "${words[@]}" ;;
    run) "$first_window" "$tellbox" "$run" ;;
    hex) "$first_window" "$tellbox" "$hex" ;;
    prose) (ulimit -s 65536 && exec "$first_window" "$tellbox" "${prose[@]}") ;;
    marks) "$first_window" "$tellbox" "$marks" ;;
    tabs) "$first_window" "$tellbox" "${tabs[@]}" ;;
    zalgo) (ulimit -s 65536 && exec "$first_window" "$tellbox" "${zalgo[@]}") ;;
    joined) "$first_window" "$tellbox" "${joined[@]}" ;;
    zenity) "$first_window" zenity --info --title='Disk monitor' --text='Disk C: 90% full,\nplease clean up' ;;
    xmessage) "$first_window" xmessage -title 'Disk monitor' 'Disk C: 90% full, please clean up' ;;
    esac
}

# Runs the warm-up round and RUNS rounds; writes "program ms" lines to $1. A program
# that shows no window within first_window's 20 s counts as 20000 ms.
time_rounds() {
    for round in $(seq 0 "$runs"); do
        for program in "${programs[@]}"; do
            ms=$(time_program "$program" 2>/dev/null) || ms=20000
            if [ "$round" -gt 0 ]; then echo "$program $ms"; fi
        done
    done >"$1"
}

times_of() { grep "^$1 " "$2" | cut -d' ' -f2 | sort -g; }
median() {
    times_of "$1" "$2" | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

report() { # setup name, times file
    echo "$1: exec to first mapped window, $runs runs each, $(nproc) CPUs"
    for program in "${programs[@]}"; do
        printf '  %-20s median %8.1f ms   (fastest %8.1f, slowest %8.1f)\n' "${label[$program]}" \
            "$(median "$program" "$2")" "$(times_of "$program" "$2" | head -n 1)" \
            "$(times_of "$program" "$2" | tail -n 1)"
        gave_up=$(times_of "$program" "$2" | grep -c '^20000$' || true)
        if [ "$gave_up" -gt 0 ]; then echo "    ($gave_up runs showed no window within 20 s)"; fi
    done
    awk -v t="$(median tellbox "$2")" -v z="$(median zenity "$2")" -v x="$(median xmessage "$2")" \
        -v l="$(median log "$2")" -v w="$(median words "$2")" \
        -v r="$(median run "$2")" -v h="$(median hex "$2")" -v p="$(median prose "$2")" \
        -v m="$(median marks "$2")" -v b="$(median tabs "$2")" \
        -v g="$(median zalgo "$2")" -v j="$(median joined "$2")" 'BEGIN {
        printf "  tellbox / zenity           = %6.2f   (goal: at most 0.30)\n", t / z
        printf "  tellbox / xmessage         = %6.2f   (the floor)\n", t / x
        printf "  127 KB log / short tellbox = %6.2f   (goal: at most 3)\n", l / t
        printf "  1 MB words / short tellbox = %6.2f   (goal: at most 3)\n", w / t
        printf "  100 KB run / short tellbox = %6.2f   (goal: at most 3)\n", r / t
        printf "  16 KB hex / short tellbox  = %6.2f   (goal: at most 3)\n", h / t
        printf "  4 MB prose / short tellbox = %6.2f   (goal: at most 3)\n", p / t
        printf "  accents / short tellbox    = %6.2f   (goal: at most 3)\n", m / t
        printf "  tabs / short tellbox       = %6.2f   (goal: at most 3)\n", b / t
        printf "  zalgo / short tellbox      = %6.2f   (goal: at most 3)\n", g / t
        printf "  ZWJ chains / short tellbox = %6.2f   (goal: at most 3)\n", j / t }'
}

if [ "${1:-}" = --rounds ]; then
    # The rounds of one setup, on the desktop made for it: --rounds TIMES-FILE
    log=$(<"$scratch/log")
    mapfile -t words <"$scratch/words"
    run=$(<"$scratch/run")
    hex=$(<"$scratch/hex")
    mapfile -t prose <"$scratch/prose"
    marks=$(<"$scratch/marks")
    mapfile -t tabs <"$scratch/tabs"
    mapfile -t zalgo <"$scratch/zalgo"
    mapfile -t joined <"$scratch/joined"
    time_rounds "$2"
    exit
fi

# Each setup on a fresh Xvfb, so nothing one setup left on the root window (such as
# the accessibility bus's address) reaches the next one.
tests/support/desktop.py --x11 1024x768 -- "$0" --rounds "$scratch/times-no-bus"
report 'no session bus' "$scratch/times-no-bus"
echo

tests/support/desktop.py --x11 1024x768 --bus -- "$0" --rounds "$scratch/times-bus"
report 'session bus' "$scratch/times-bus"
