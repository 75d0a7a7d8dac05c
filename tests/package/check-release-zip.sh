#!/usr/bin/env bash
# Makes the release zip with cpack and checks it: it holds exactly tellbox.exe, README.md,
# LICENSE and SHA256SUMS at its top level and every picture README.md shows (docs/*.png);
# SHA256SUMS names all the others and verifies with sha256sum -c; and the files are the
# program just built and the source tree's own.
#
# Usage: check-release-zip.sh CPACK CPACK_CONFIG WORK_DIR ZIP_NAME TELLBOX_EXE SOURCE_DIR
set -euo pipefail
cpack=$1 config=$2 work=$3 zip_name=$4 exe=$5 source=$6

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# One name a line, in byte order.
sorted_lines() {
    printf '%s\n' "$@" | LC_ALL=C sort
}

rm -rf "$work"
mkdir -p "$work"
"$cpack" --config "$config" -B "$work" >"$work/cpack.log" 2>&1 || {
    cat "$work/cpack.log" >&2
    fail "cpack failed"
}
zip=$work/$zip_name
[ -f "$zip" ] || fail "cpack made no $zip_name: $(ls "$work")"

mapfile -t pictures < <(grep -o '](docs/[^)]*)' "$source/README.md" | sed 's/^](//; s/)$//' | sort -u)
[ ${#pictures[@]} -gt 0 ] || fail "README.md shows no pictures from docs/"
expected=$(sorted_lines LICENSE README.md SHA256SUMS tellbox.exe "${pictures[@]}")
listed=$(unzip -Z1 "$zip" | grep -v '/$' | LC_ALL=C sort)
[ "$listed" = "$expected" ] || fail "$zip_name holds:"$'\n'"$listed"

unpacked=$work/unpacked
mkdir "$unpacked"
unzip -q "$zip" -d "$unpacked"
(cd "$unpacked" && sha256sum --strict --quiet -c SHA256SUMS) || fail "SHA256SUMS does not verify"
named=$(sed 's/^[0-9a-f]\{64\}  //' "$unpacked/SHA256SUMS" | LC_ALL=C sort)
[ "$named" = "$(sorted_lines LICENSE README.md tellbox.exe "${pictures[@]}")" ] ||
    fail "SHA256SUMS names:"$'\n'"$named"

cmp "$unpacked/tellbox.exe" "$exe" || fail "tellbox.exe is not the one built"
cmp "$unpacked/README.md" "$source/README.md" || fail "README.md differs from the source tree's"
cmp "$unpacked/LICENSE" "$source/LICENSE" || fail "LICENSE differs from the source tree's"
for picture in "${pictures[@]}"; do
    cmp "$unpacked/$picture" "$source/$picture" || fail "$picture differs from the source tree's"
done
echo "ok: $zip_name holds$(printf ' %s' $expected), and SHA256SUMS verifies"
