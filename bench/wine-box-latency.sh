#!/usr/bin/env bash
# Under Wine's null graphics driver, times CreateProcess to a visible box for
# tellbox.exe, for a bare C-runtime program that only calls MessageBoxA, and for a
# VBScript MsgBox run by wscript. Prints medians and ratios.
#
#   bench/wine-box-latency.sh [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-25}
out=build/bench-wine

tools/install-dependencies.sh
cmake --preset windows >/dev/null
cmake --build --preset windows --target tellbox >/dev/null
mkdir -p "$out"
i686-w64-mingw32-g++ -O2 -static -o "$out/box_timer.exe" bench/wine/box_timer.cpp
i686-w64-mingw32-g++ -O2 -static -mwindows -o "$out/bare_message_box.exe" bench/wine/bare_message_box.cpp
cp bench/wine/msgbox.vbs "$out/"

export WINEPREFIX=$PWD/$out/prefix WINEDEBUG=-all
tests/wine/prepare-prefix.sh "$WINEPREFIX" null >/dev/null
z() { winepath -w "$1"; }

timer=$(z "$out/box_timer.exe")
results=$(mktemp)
wine "$timer" "$runs" tellbox.exe "$(z build/windows/src/platform/windows/tellbox.exe)" Hello, World | tee -a "$results"
wine "$timer" "$runs" bare_message_box.exe "$(z "$out/bare_message_box.exe")" | tee -a "$results"
wine "$timer" "$runs" wscript_msgbox 'C:\windows\system32\wscript.exe' "$(z "$out/msgbox.vbs")" | tee -a "$results"
wineserver -k || true

tr -d '\r' <"$results" | awk '
    { name[NR] = $1; sub(":", "", name[NR]); median[NR] = $3 }
    END {
        for (i = 2; i <= NR; i++)
            printf "tellbox.exe / %s: %.2f\n", name[i], median[1] / median[i]
    }'
rm -f "$results"
ls -l build/windows/src/platform/windows/tellbox.exe | awk '{ print "tellbox.exe size: " $5 " bytes" }'
