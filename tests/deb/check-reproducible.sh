#!/usr/bin/env bash
# Makes the .deb twice with cpack, with SOURCE_DATE_EPOCH set, and checks that both
# have the same bytes and that every entry carries that time: nothing in the package
# depends on when it was made.
#
# Usage: check-reproducible.sh CPACK CPACK_CONFIG WORK_DIR DEB_NAME
set -euo pipefail
cpack=$1 config=$2 work=$3 deb_name=$4
here=$(dirname "$0")

export SOURCE_DATE_EPOCH=1700000000 # 2023-11-14 22:13:20 UTC
"$here/make-deb.sh" "$cpack" "$config" "$work/first" "$deb_name" >/dev/null
sleep 1.1 # so that a clock read while packing would differ
"$here/make-deb.sh" "$cpack" "$config" "$work/second" "$deb_name" >/dev/null
first=$work/first/$deb_name second=$work/second/$deb_name

cmp "$first" "$second" || {
    echo "FAIL: two packages made from the same build differ" >&2
    exit 1
}
times=$(dpkg-deb -c "$first" | awk '{ print $4, $5 }' | sort -u)
[ "$times" = "2023-11-14 22:13" ] || {
    echo "FAIL: entry times are not SOURCE_DATE_EPOCH's:"$'\n'"$times" >&2
    exit 1
}
echo "ok: $deb_name made twice, the same bytes: $(sha256sum <"$first" | cut -d' ' -f1)"
