#!/usr/bin/env bash
# Builds the Debian source and binary packages as a packager would: the checkout's
# source tarball (tools/source-tarball.sh --tree), unpacked in WORK_DIR and given as
# the orig tarball, then `dpkg-buildpackage -us -uc` in it, its output kept in
# WORK_DIR/build.log (what blhc reads). Leaves the .dsc, .debian.tar.xz, .changes,
# .buildinfo, the package and its -dbgsym package in WORK_DIR. Builds with as many
# jobs as CMAKE_BUILD_PARALLEL_LEVEL, or the CPUs.
#
# Usage: build-package.sh SOURCE_DIR WORK_DIR
set -euo pipefail
source=$1 work=$2

rm -rf "$work"
mkdir -p "$work"
tarball=$("$source/tools/source-tarball.sh" --tree "$work")
name=$(basename "$tarball" .tar.gz) # tellbox-VERSION
version=${name#tellbox-}
cp "$tarball" "$work/tellbox_$version.orig.tar.gz"
tar -xpzf "$tarball" -C "$work" # the modes as packed, whatever the umask
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
(cd "$work/$name" && dpkg-buildpackage -us -uc -J"$jobs") >"$work/build.log" 2>&1 || {
    tail -n 40 "$work/build.log" >&2
    echo "FAIL: dpkg-buildpackage failed; the whole log: $work/build.log" >&2
    exit 1
}
ls "$work"/*.deb
