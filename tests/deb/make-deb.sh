#!/usr/bin/env bash
# Makes the .deb with cpack from the build's CPack configuration into a folder of the
# tests' own, so the tests check a package made from exactly this build.
#
# Usage: make-deb.sh CPACK CPACK_CONFIG WORK_DIR DEB_NAME
set -euo pipefail
cpack=$1 config=$2 work=$3 deb_name=$4

rm -rf "$work"
mkdir -p "$work"
"$cpack" --config "$config" -B "$work" >"$work/cpack.log" 2>&1 || {
    cat "$work/cpack.log" >&2
    echo "FAIL: cpack failed" >&2
    exit 1
}
[ -f "$work/$deb_name" ] || {
    echo "FAIL: cpack made no $deb_name: $(ls "$work")" >&2
    exit 1
}
echo "made $work/$deb_name"
