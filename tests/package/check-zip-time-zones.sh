#!/usr/bin/env bash
# Makes the release zip twice with cpack, with the same SOURCE_DATE_EPOCH, in two time
# zones half a day and more apart (UTC-12 and UTC+14), and checks that both have the
# same bytes and that every entry's DOS time is SOURCE_DATE_EPOCH in UTC: a zip entry's
# time has no zone, so the zip must not take the builder's.
#
# Usage: check-zip-time-zones.sh CPACK CPACK_CONFIG WORK_DIR ZIP_NAME
set -euo pipefail
cpack=$1 config=$2 work=$3 zip_name=$4

export SOURCE_DATE_EPOCH=1700000000 # 2023-11-14 22:13:20 UTC
rm -rf "$work"
zips=()
for zone in AOE+12 LINT-14; do
    mkdir -p "$work/$zone"
    TZ=$zone "$cpack" --config "$config" -B "$work/$zone" >"$work/$zone.log" 2>&1 || {
        cat "$work/$zone.log" >&2
        echo "FAIL: cpack failed in TZ=$zone" >&2
        exit 1
    }
    zips+=("$work/$zone/$zip_name")
done
cmp "${zips[@]}" || {
    echo "FAIL: the zips made in TZ=AOE+12 and TZ=LINT-14 differ" >&2
    command -v diffoscope >/dev/null && diffoscope "${zips[@]}" | head -n 40 >&2
    exit 1
}
# The DOS times as stored (what Windows shows; zipinfo would show an entry's extended
# UTC time instead, where it has one).
times=$(python3 -c 'import sys, zipfile
print("\n".join(sorted({"%04d-%02d-%02d %02d:%02d:%02d" % i.date_time
                         for i in zipfile.ZipFile(sys.argv[1]).infolist()})))' "${zips[0]}")
[ "$times" = "2023-11-14 22:13:20" ] || {
    echo "FAIL: the entries' DOS times are not SOURCE_DATE_EPOCH's in UTC: $times" >&2
    exit 1
}
echo "ok: $zip_name made in TZ=AOE+12 and TZ=LINT-14, the same bytes: $(sha256sum <"${zips[0]}" | cut -d' ' -f1)"
