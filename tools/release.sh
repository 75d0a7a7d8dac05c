#!/usr/bin/env bash
# Builds the release files of both platforms from the last commit into build/release/:
# the Windows zip, the Debian package and SHA256SUMS over the two.
#
# The commit is unpacked with git archive into a fresh tree, build/release-tree/, so
# neither uncommitted changes nor earlier builds play a part, and SOURCE_DATE_EPOCH is
# the commit's time, which the packages use for their entries: running this twice gives
# the same bytes. The umask is fixed too, as some staged files take their mode from it.
set -euo pipefail
cd "$(dirname "$0")/.."
umask 022
root=$PWD
tree=$root/build/release-tree
out=$root/build/release

[ -z "$(git status --porcelain)" ] ||
    echo "release.sh: note: uncommitted changes are not in the release, it is made from $(git rev-parse --short HEAD)" >&2
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
export SOURCE_DATE_EPOCH

rm -rf "$tree" "$out"
mkdir -p "$tree" "$out"
git archive HEAD | tar -x -C "$tree"

# build_package PRESET: configures PRESET in the fresh tree and makes its package.
build_package() {
    echo "=== $1"
    (cd "$tree" && cmake --preset "$1" -DBUILD_TESTING=OFF >/dev/null &&
        cmake --build --preset "$1" --target package >/dev/null)
}
build_package windows
build_package native

cp "$tree"/build/windows/tellbox-*-win32.zip "$tree"/build/native/tellbox_*.deb "$out"/
(cd "$out" && sha256sum -- *.zip *.deb >SHA256SUMS && cat SHA256SUMS)
echo "release files in ${out#"$root"/}/"
