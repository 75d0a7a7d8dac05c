#!/usr/bin/env bash
# Builds the packages a second time, in a longer path, in another time zone (UTC+14
# against deb.Make's UTC), locale (French against C.UTF-8) and umask (002 against 022),
# and checks that every file both builds leave (source tarball, orig tarball, .dsc,
# Debian tarball, the package and its -dbgsym) has the same bytes; diffoscope, where
# installed, shows how two differ.
#
# Usage: check-reproducible.sh SOURCE_DIR FIRST_WORK_DIR SECOND_WORK_DIR
set -euo pipefail
source=$1 first=$2 second=$3
here=$(dirname "$0")

locale=fr_FR.UTF-8
if ! LC_ALL=$locale locale charmap 2>/dev/null | grep -qx UTF-8; then
    locale=de_DE.UTF-8 # another locale than deb.Make's, where French is not made
    LC_ALL=$locale locale charmap 2>/dev/null | grep -qx UTF-8 || locale=POSIX
fi
(umask 002 && TZ=LINT-14 LC_ALL=$locale LANG=$locale "$here/build-package.sh" \
    "$source" "$second" >/dev/null)
echo "second build: TZ=LINT-14 LC_ALL=$locale umask 002 in $second"

failures=0
count=0
for file in "$first"/*.tar.gz "$first"/*.tar.xz "$first"/*.dsc "$first"/*.deb; do
    name=$(basename "$file")
    count=$((count + 1))
    if cmp -s "$file" "$second/$name"; then
        echo "same: $name $(sha256sum <"$file" | cut -d' ' -f1)"
    else
        echo "FAIL: $name differs between the two builds" >&2
        command -v diffoscope >/dev/null && diffoscope "$file" "$second/$name" | head -n 60 >&2
        failures=$((failures + 1))
    fi
done
[ "$count" -ge 6 ] || { echo "FAIL: only $count files to compare in $first" >&2; exit 1; }
[ "$failures" -eq 0 ]
