#!/usr/bin/env bash
# Signs a Windows program in place with Authenticode, SHA-256, by osslsigncode:
#
#   tools/sign-exe.sh CERT.pem KEY.pem SIGNING-TIME PROGRAM.exe [TIMESTAMP-URL]
#
# CERT.pem holds the signing certificate (and any intermediate certificates after it),
# KEY.pem its private key, unencrypted. SIGNING-TIME (seconds since 1970) is the time the
# signature states, so that signing the same bytes again gives the same bytes; the
# release takes it from SOURCE_DATE_EPOCH. With TIMESTAMP-URL an RFC 3161 time-stamping
# server countersigns it: that needs the network, and its answer differs every time.
# `osslsigncode remove-signature` gives the unsigned program back, byte for byte.
set -euo pipefail
[ $# -eq 4 ] || [ $# -eq 5 ] || {
    echo "usage: $0 CERT.pem KEY.pem SIGNING-TIME PROGRAM.exe [TIMESTAMP-URL]" >&2
    exit 2
}
cert=$1 key=$2 signing_time=$3 program=$4 timestamp_url=${5:-}

timestamp=()
[ -z "$timestamp_url" ] || timestamp=(-ts "$timestamp_url")
signed=$program.signed
rm -f "$signed"
osslsigncode sign -certs "$cert" -key "$key" -h sha256 -n Tellbox -time "$signing_time" \
    "${timestamp[@]}" -in "$program" -out "$signed" >/dev/null
chmod --reference="$program" "$signed"
mv "$signed" "$program"
