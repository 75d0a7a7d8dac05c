#!/usr/bin/env bash
# Builds the release files from the commit tagged for the version project() names
# (v1.03 for 1.03; HACKING.md says how a version is tagged), or from the last commit
# where that tag does not exist yet, into build/release/:
#   tellbox-VERSION.tar.gz            the source release: that commit's files under
#                                     tellbox-VERSION/ (git archive, gzip -9n)
#   tellbox-VERSION-win32.zip         the Windows release
#   tellbox_VERSION-REV_ARCH.deb      the Debian package and its -dbgsym package, with
#   tellbox-dbgsym_VERSION-REV_ARCH.deb   the source package they are built from (.dsc,
#   tellbox_VERSION-REV.dsc ...       the Debian tarball, and the source release again
#                                     as the orig tarball)
#   SHA256SUMS                        over all of them
#
# Everything but the source release is built from the source release itself, unpacked
# under build/release-tree/ (no git there, no uncommitted changes, no earlier builds):
# the zip with the windows preset, the packages with `dpkg-buildpackage -us -uc`.
# SOURCE_DATE_EPOCH is the commit's time for the zip (its entries and tellbox.exe's link
# time) and the newest debian/changelog entry's for the packages, as for any rebuild of
# the source package: running this twice, anywhere, gives the same bytes. The umask is
# fixed too, as some staged files take their mode from it.
#
#   tools/release.sh [--sign-cert CERT.pem --sign-key KEY [--pkcs11-module MODULE.so]
#                    [--sign-pass-file FILE] [--sign-dual] [--timestamp-url URL]]
#
# With a certificate and its key, the tellbox.exe in the zip is signed with Authenticode
# (tools/sign-exe.sh). KEY is a PEM file, or with --pkcs11-module a PKCS#11 URI of a key
# on a token or an HSM ("pkcs11:token=...;object=...;type=private"); --sign-pass-file
# names a file with the token's PIN or the key file's passphrase. The signing time is
# the commit's, or the certificate's notBefore where that is later, so a signed release
# is as reproducible as an unsigned one; the zip's SHA256SUMS covers the signed program.
# --sign-dual signs with SHA-1 and a nested SHA-256 signature, for Windows XP and Vista.
# --timestamp-url adds an RFC 3161 time stamp from that server, which keeps the
# signature valid after the certificate expires but needs the network and makes each
# release's signature different.
set -euo pipefail

usage() {
    echo "usage: $0 [--sign-cert CERT.pem --sign-key KEY [--pkcs11-module MODULE.so]" \
        "[--sign-pass-file FILE] [--sign-dual] [--timestamp-url URL]]" >&2
    exit 2
}
sign_cert= sign_key= module= pass_file= dual= timestamp_url=
while [ $# -gt 0 ]; do
    if [ "$1" = --sign-dual ]; then
        dual=ON
        shift
        continue
    fi
    [ $# -ge 2 ] || usage
    case $1 in
    --sign-cert) sign_cert=$(realpath -e -- "$2") ;;
    --sign-key) if [[ $2 == pkcs11:* ]]; then sign_key=$2; else sign_key=$(realpath -e -- "$2"); fi ;;
    --pkcs11-module) module=$(realpath -e -- "$2") ;;
    --sign-pass-file) pass_file=$(realpath -e -- "$2") ;;
    --timestamp-url) timestamp_url=$2 ;;
    *) usage ;;
    esac
    shift 2
done
if [ -n "$sign_cert$sign_key$module$pass_file$dual$timestamp_url" ]; then
    [ -n "$sign_cert" ] && [ -n "$sign_key" ] || usage
fi
windows_options=()
[ -z "$sign_cert" ] || windows_options=(-DTELLBOX_SIGN_CERT="$sign_cert" -DTELLBOX_SIGN_KEY="$sign_key"
    -DTELLBOX_SIGN_PKCS11_MODULE="$module" -DTELLBOX_SIGN_PASS_FILE="$pass_file"
    -DTELLBOX_SIGN_DUAL="${dual:-OFF}" -DTELLBOX_TIMESTAMP_URL="$timestamp_url")

cd "$(dirname "$0")/.."
umask 022
root=$PWD
tree=$root/build/release-tree
out=$root/build/release

version=$(sed -n 's/^project(Tellbox VERSION \([^ ]*\) .*/\1/p' CMakeLists.txt)
commit=HEAD
if git rev-parse -q --verify "refs/tags/v$version^{commit}" >/dev/null; then
    commit=v$version
    [ "$(git rev-parse "v$version^{commit}")" = "$(git rev-parse HEAD)" ] ||
        echo "release.sh: note: made from the tag v$version, not from the last commit" >&2
else
    echo "release.sh: note: no tag v$version yet, the release is made from $(git rev-parse --short HEAD)" >&2
fi
[ -z "$(git status --porcelain)" ] ||
    echo "release.sh: note: uncommitted changes are not in the release" >&2
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct "$commit")
export SOURCE_DATE_EPOCH

rm -rf "$tree" "$out"
mkdir -p "$tree/windows" "$tree/debian" "$out"
echo "=== source release from $commit"
tarball=$(tools/source-tarball.sh "$commit" "$out")
name=$(basename "$tarball" .tar.gz)

echo "=== windows"
tar -xzf "$tarball" -C "$tree/windows"
(cd "$tree/windows/$name" && cmake --preset windows -DTELLBOX_TESTS=OFF "${windows_options[@]}" >/dev/null &&
    cmake --build --preset windows --target package >/dev/null)
cp "$tree/windows/$name"/build/windows/tellbox-*-win32.zip "$out"/

echo "=== debian"
cp "$tarball" "$tree/debian/tellbox_$version.orig.tar.gz"
tar -xzf "$tarball" -C "$tree/debian"
(cd "$tree/debian/$name" && env -u SOURCE_DATE_EPOCH dpkg-buildpackage -us -uc >../build.log 2>&1) || {
    tail -n 40 "$tree/debian/build.log" >&2
    echo "release.sh: dpkg-buildpackage failed, its log: ${tree#"$root"/}/debian/build.log" >&2
    exit 1
}
cp "$tree"/debian/*.deb "$tree"/debian/*.dsc "$tree"/debian/*.debian.tar.* "$tree"/debian/*.orig.tar.gz "$out"/

# In byte order, whatever the locale.
(cd "$out" && LC_ALL=C && sha256sum -- *.tar.gz *.zip *.dsc *.debian.tar.* *.deb >SHA256SUMS && cat SHA256SUMS)
echo "release files in ${out#"$root"/}/"
