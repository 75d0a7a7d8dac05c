#!/usr/bin/env bash
# Runs a command on a virtual X display of its own: with-xvfb.sh COMMAND [ARG...]
set -euo pipefail

numberfile=$(mktemp)
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$numberfile" 2>/dev/null &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; wait $xvfb 2>/dev/null; rm -f "$numberfile"' EXIT
for _ in $(seq 100); do
    [ -s "$numberfile" ] && break
    sleep 0.1
done
[ -s "$numberfile" ] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(cat "$numberfile")"
"$@"
