#!/usr/bin/env bash
# A signed release zip, as tools/release.sh --sign-cert --sign-key makes it: with a
# throwaway certificate and key from openssl, a fresh build of the sources configured to
# sign makes its zip twice, and the check expects
# - the two zips byte for byte the same (the signing time is SOURCE_DATE_EPOCH);
# - SHA256SUMS in it to verify, so that it covers the signed tellbox.exe;
# - the signature to verify with osslsigncode against that certificate, SHA-256, signed
#   at SOURCE_DATE_EPOCH;
# - the signed program to show its box under Wine (box_driver's TypicalRun);
# - removing the signature to give back the unsigned build's bytes exactly.
#
# Usage: check-signed-release.sh SOURCE TOOLCHAIN BUILD-TYPE WORK-DIR ZIP-NAME UNSIGNED.EXE
#                                BOX_DRIVER.EXE SOURCE-DATE-EPOCH
# (WINEPREFIX names a prepared prefix for the Wine step.)
set -euo pipefail
source=$1 toolchain=$2 type=$3 work=$4 zip_name=$5 unsigned=$6 driver=$7
export SOURCE_DATE_EPOCH=$8

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

rm -rf "$work"
mkdir -p "$work"
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Tellbox test signer" \
    -addext extendedKeyUsage=codeSigning -keyout "$work/key.pem" -out "$work/cert.pem" 2>/dev/null

build=$work/build
cmake -S "$source" -B "$build" --toolchain "$toolchain" -DCMAKE_BUILD_TYPE="$type" -DBUILD_TESTING=OFF \
    -DTELLBOX_SIGN_CERT="$work/cert.pem" -DTELLBOX_SIGN_KEY="$work/key.pem" >"$work/configure.log" ||
    fail "configuring failed: $(cat "$work/configure.log")"
for release in first second; do
    cmake --build "$build" --target package >"$work/$release.log" 2>&1 || {
        cat "$work/$release.log" >&2
        fail "making the $release signed zip failed"
    }
    mv "$build/$zip_name" "$work/$release-$zip_name"
done
cmp "$work/first-$zip_name" "$work/second-$zip_name" || fail "two signed zips of the same sources differ"

unpacked=$work/unpacked
mkdir "$unpacked"
unzip -q "$work/first-$zip_name" -d "$unpacked"
(cd "$unpacked" && sha256sum --strict --quiet -c SHA256SUMS) || fail "SHA256SUMS does not verify"
signed=$unpacked/tellbox.exe
cmp -s "$signed" "$unsigned" && fail "tellbox.exe in the zip is not signed"

verified=$(osslsigncode verify -CAfile "$work/cert.pem" -in "$signed" 2>&1) || {
    echo "$verified" >&2
    fail "the signature does not verify"
}
signing_time=$(TZ=UTC LC_ALL=C date -d "@$SOURCE_DATE_EPOCH" '+%b %e %H:%M:%S %Y GMT')
for line in "Signature verification: ok" "Message digest algorithm: SHA256" \
    "Signing time: $signing_time" "Subject: /CN=Tellbox test signer"; do
    grep -qF "$line" <<<"$verified" || {
        echo "$verified" >&2
        fail "osslsigncode verify does not say \"$line\""
    }
done

WINEDEBUG=-all wine "$driver" "$signed" TypicalRun || fail "the signed tellbox.exe did not show its box"

osslsigncode remove-signature -in "$signed" -out "$work/removed.exe" >/dev/null
cmp "$work/removed.exe" "$unsigned" || fail "without its signature tellbox.exe is not the unsigned build"
echo "ok: signed tellbox.exe: $(stat -c %s "$signed") bytes, $(($(stat -c %s "$signed") - $(stat -c %s "$unsigned"))) more than unsigned; the zip is reproducible and verifies"
