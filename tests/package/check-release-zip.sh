#!/usr/bin/env bash
# Makes the release zip with cpack and checks it holds what a Windows user needs and
# nothing else:
# - exactly tellbox.exe, README.md, LICENSE and SHA256SUMS at its top level and the
#   pictures its README.md shows, all of them Windows pictures (docs/windows-*.png);
# - README.md, LICENSE and SHA256SUMS with Windows line endings (CR LF, no bare LF);
# - README.md the Windows part of the source's: its title, the sections Syntax, Using
#   tellbox.exe on Windows (whole, line for line) and License, no other; standing alone:
#   no link, "see ..." or section name pointing to a heading or file it does not hold
#   (check-readme-references.py, which must also catch one put in on purpose), the
#   source tarball tellbox-VERSION.tar.gz named as where the source is, and the caveat
#   that a signature without a time stamp stops being trusted once its certificate expires;
# - SHA256SUMS naming all the other files and verifying with sha256sum -c;
# - tellbox.exe the program just built, LICENSE and the pictures the source tree's.
# It prints the zip's size and its files' sizes.
#
# Usage: check-release-zip.sh CPACK CPACK_CONFIG WORK_DIR ZIP_NAME TELLBOX_EXE SOURCE_DIR VERSION
set -euo pipefail
cpack=$1 config=$2 work=$3 zip_name=$4 exe=$5 source=$6 version=$7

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
unpacked=$work/unpacked
mkdir "$unpacked"
unzip -q "$zip" -d "$unpacked"
readme=$unpacked/README.md
[ -f "$readme" ] || fail "$zip_name holds no README.md"

for text in README.md LICENSE SHA256SUMS; do
    [ -f "$unpacked/$text" ] || fail "$zip_name holds no $text"
    bare=$(tr -d '\r' <"$unpacked/$text" | wc -l)
    crlf=$(grep -c $'\r$' "$unpacked/$text" || true)
    [ "$bare" -eq "$crlf" ] && [ "$(tr -cd '\r' <"$unpacked/$text" | wc -c)" -eq "$crlf" ] ||
        fail "$text: $bare lines, $crlf of them ending in CR LF"
done
unix_readme=$work/README.unix.md
tr -d '\r' <"$readme" >"$unix_readme"

mapfile -t pictures < <(grep -o '](docs/[^)]*)' "$unix_readme" | sed 's/^](//; s/)$//' | sort -u)
[ ${#pictures[@]} -gt 0 ] || fail "README.md shows no pictures from docs/"
for picture in "${pictures[@]}"; do
    [[ $picture == docs/windows-*.png ]] || fail "README.md shows $picture, not a Windows picture"
done
expected=$(sorted_lines LICENSE README.md SHA256SUMS tellbox.exe "${pictures[@]}")
listed=$(unzip -Z1 "$zip" | grep -v '/$' | LC_ALL=C sort)
[ "$listed" = "$expected" ] || fail "$zip_name holds:"$'\n'"$listed"

headings=$(grep -E '^##? ' "$unix_readme")
[ "$headings" = "# Tellbox
## Syntax
## Using tellbox.exe on Windows
## License" ] || fail "README.md's sections:"$'\n'"$headings"
# A section of a Markdown file: from its heading to the next "## " heading.
section() {
    awk -v heading="## $1" '/^## / { inside = ($0 == heading) } inside' "$2"
}
[ -n "$(section "Using tellbox.exe on Windows" "$source/README.md")" ] || fail "no Windows section in the source"
[ "$(section "Using tellbox.exe on Windows" "$unix_readme")" = \
    "$(section "Using tellbox.exe on Windows" "$source/README.md")" ] ||
    fail "README.md's Windows section is not the source's"
anchors=$(grep -E '^#+ ' "$unix_readme" | sed -E 's/^#+ //' | tr 'A-Z' 'a-z' | sed -E 's/[^a-z0-9 _-]//g; s/ /-/g')
for link in $(grep -oE '\]\(#[^)]+\)' "$unix_readme" | sed -E 's/^\]\(#//; s/\)$//' | sort -u); do
    grep -qxF "$link" <<<"$anchors" || fail "README.md links to #$link, which it does not hold"
done
references=$(dirname "$0")/check-readme-references.py
python3 "$references" "$readme" "$unpacked" "$source/README.md" || fail "README.md does not stand alone"
dangling=$work/README.dangling.md
{ cat "$unix_readme"; echo "For the rest, see Building."; } >"$dangling"
if python3 "$references" "$dangling" "$unpacked" "$source/README.md" 2>/dev/null; then
    fail "check-readme-references.py misses a 'see Building' put in on purpose"
fi
flat_readme=$(tr '\n' ' ' <"$unix_readme")
grep -qF "source tarball tellbox-$version.tar.gz" <<<"$flat_readme" ||
    fail "README.md does not name the source tarball tellbox-$version.tar.gz"
grep -qiE "signature without a time stamp stops being trusted when its certificate expires" <<<"$flat_readme" ||
    fail "README.md lacks the caveat of a signature without a time stamp"

(cd "$unpacked" && sha256sum --strict --quiet -c SHA256SUMS) || fail "SHA256SUMS does not verify"
named=$(tr -d '\r' <"$unpacked/SHA256SUMS" | sed 's/^[0-9a-f]\{64\}  //' | LC_ALL=C sort)
[ "$named" = "$(sorted_lines LICENSE README.md tellbox.exe "${pictures[@]}")" ] ||
    fail "SHA256SUMS names:"$'\n'"$named"

cmp "$unpacked/tellbox.exe" "$exe" || fail "tellbox.exe is not the one built"
cmp <(tr -d '\r' <"$unpacked/LICENSE") "$source/LICENSE" || fail "LICENSE differs from the source tree's"
for picture in "${pictures[@]}"; do
    cmp "$unpacked/$picture" "$source/$picture" || fail "$picture differs from the source tree's"
done
echo "ok: $zip_name, $(stat -c %s "$zip") bytes, holds:"
(cd "$unpacked" && find . -type f -printf '  %P %s bytes\n' | LC_ALL=C sort)
echo "  and SHA256SUMS verifies"
