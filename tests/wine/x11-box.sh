#!/usr/bin/env bash
# One case through Wine's X11 driver on the current display, with a screenshot of the
# box while it is shown: x11-box.sh DRIVER.EXE TELLBOX.EXE CASE SCREENSHOT.png
# WINEPREFIX must name a prefix whose graphics driver is x11.
set -euo pipefail
driver=$1 tellbox=$2 case=$3 screenshot=$4
export WINEDEBUG=-all

rm -f "$screenshot"
coproc wine "$driver" "$tellbox" "$case" --hold 2000
driver_pid=$COPROC_PID # bash forgets COPROC_PID once the driver ends
while IFS= read -r line <&"${COPROC[0]}"; do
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
