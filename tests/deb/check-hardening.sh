#!/usr/bin/env bash
# Checks the packaged /usr/bin/tellbox with Debian's hardening-check (devscripts): every
# protection it looks for is there. "unknown" (no function that needs it) passes; a "no"
# fails.
#
# Usage: check-hardening.sh DEB
set -euo pipefail
deb=$1

unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$deb" "$unpacked"
report=$(hardening-check "$unpacked/usr/bin/tellbox") || true
echo "$report"
if grep -q ': no' <<<"$report"; then
    echo "FAIL: usr/bin/tellbox lacks a protection hardening-check looks for" >&2
    exit 1
fi
