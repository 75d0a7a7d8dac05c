#!/usr/bin/env bash
# One case through Wine's X11 driver on the current display, with a screenshot of the
# box while it is shown: x11-box.sh DRIVER.EXE TELLBOX.EXE CASE SCREENSHOT.png
# WINEPREFIX must name a prefix whose graphics driver is x11.
set -euo pipefail
driver=$1 tellbox=$2 case=$3 screenshot=$4
export WINEDEBUG=-all

rm -f "$screenshot"
coproc wine "$driver" "$tellbox" "$case" --hold 2000
# Bash unsets COPROC and COPROC_PID as soon as the driver ends, which may be between
# two reads: keep the pid and a copy of the output's descriptor.
driver_pid=$COPROC_PID
exec {output}<&"${COPROC[0]}"
while IFS= read -r line <&"$output"; do
    printf '%s\n' "$line"
    if [ "${line%$'\r'}" = "box shown" ]; then
        import -window root -trim +repage "$screenshot"
        echo "screenshot: $screenshot"
    fi
done
wait "$driver_pid" && status=0 || status=$?
wineserver -k 2>/dev/null || true
[ -s "$screenshot" ] || { echo "no screenshot taken"; status=1; }
exit "$status"
