#!/usr/bin/env bash
# Checks what the .deb holds: exactly the expected entries with their modes, all owned
# by root; the files themselves (a stripped program, gzip -9n pages that unpack to the
# manual page as built and the committed changelog, the copyright, desktop entry and
# icons as committed); the control fields, with the dependencies that dpkg-shlibdeps
# found; and the -dbgsym package, which holds the program's debugging information under
# its build ID.
#
# Usage: check-deb-contents.sh DEB DBGSYM_DEB SOURCE_DIR VERSION MANUAL_PAGE
set -euo pipefail
deb=$1 dbgsym=$2 source=$3 version=$4 manual_page=$5

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# Mode and path of every entry, in the order dpkg-deb lists them.
expected_entries='drwxr-xr-x ./
drwxr-xr-x ./usr/
drwxr-xr-x ./usr/bin/
-rwxr-xr-x ./usr/bin/tellbox
drwxr-xr-x ./usr/share/
drwxr-xr-x ./usr/share/applications/
-rw-r--r-- ./usr/share/applications/tellbox.desktop
drwxr-xr-x ./usr/share/doc/
drwxr-xr-x ./usr/share/doc/tellbox/
-rw-r--r-- ./usr/share/doc/tellbox/changelog.Debian.gz
-rw-r--r-- ./usr/share/doc/tellbox/copyright
drwxr-xr-x ./usr/share/icons/
drwxr-xr-x ./usr/share/icons/hicolor/
drwxr-xr-x ./usr/share/icons/hicolor/16x16/
drwxr-xr-x ./usr/share/icons/hicolor/16x16/apps/
-rw-r--r-- ./usr/share/icons/hicolor/16x16/apps/tellbox.png
drwxr-xr-x ./usr/share/icons/hicolor/32x32/
drwxr-xr-x ./usr/share/icons/hicolor/32x32/apps/
-rw-r--r-- ./usr/share/icons/hicolor/32x32/apps/tellbox.png
drwxr-xr-x ./usr/share/icons/hicolor/48x48/
drwxr-xr-x ./usr/share/icons/hicolor/48x48/apps/
-rw-r--r-- ./usr/share/icons/hicolor/48x48/apps/tellbox.png
drwxr-xr-x ./usr/share/icons/hicolor/scalable/
drwxr-xr-x ./usr/share/icons/hicolor/scalable/apps/
-rw-r--r-- ./usr/share/icons/hicolor/scalable/apps/tellbox.svg
drwxr-xr-x ./usr/share/lintian/
drwxr-xr-x ./usr/share/lintian/overrides/
-rw-r--r-- ./usr/share/lintian/overrides/tellbox
drwxr-xr-x ./usr/share/locale/
drwxr-xr-x ./usr/share/locale/de/
drwxr-xr-x ./usr/share/locale/de/LC_MESSAGES/
-rw-r--r-- ./usr/share/locale/de/LC_MESSAGES/tellbox.mo
drwxr-xr-x ./usr/share/locale/fr/
drwxr-xr-x ./usr/share/locale/fr/LC_MESSAGES/
-rw-r--r-- ./usr/share/locale/fr/LC_MESSAGES/tellbox.mo
drwxr-xr-x ./usr/share/man/
drwxr-xr-x ./usr/share/man/man1/
-rw-r--r-- ./usr/share/man/man1/tellbox.1.gz'

listing=$(dpkg-deb -c "$deb")
entries=$(awk '{ print $1, $6 }' <<<"$listing")
[ "$entries" = "$expected_entries" ] ||
    fail "entries differ from the expected ones:"$'\n'"$(diff <(echo "$expected_entries") <(echo "$entries"))"
owners=$(awk '{ print $2 }' <<<"$listing" | sort -u)
[ "$owners" = root/root ] || fail "owners are not all root/root: $owners"

unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$deb" "$unpacked"

# Files that must be the committed ones, byte for byte: packaged path, source path.
same_files=(
    usr/share/doc/tellbox/copyright debian/copyright
    usr/share/lintian/overrides/tellbox debian/tellbox.lintian-overrides
    usr/share/applications/tellbox.desktop resources/tellbox.desktop
    usr/share/icons/hicolor/scalable/apps/tellbox.svg resources/icon/tellbox.svg
    usr/share/icons/hicolor/16x16/apps/tellbox.png resources/icon/tellbox-16.png
    usr/share/icons/hicolor/32x32/apps/tellbox.png resources/icon/tellbox-32.png
    usr/share/icons/hicolor/48x48/apps/tellbox.png resources/icon/tellbox-48.png
)
for ((i = 0; i < ${#same_files[@]}; i += 2)); do
    cmp -s "$unpacked/${same_files[i]}" "$source/${same_files[i + 1]}" ||
        fail "${same_files[i]} is not ${same_files[i + 1]}"
done

# Compressed files: packaged path, the file it must unpack to. gzip -9n leaves no name (flag byte 0)
# and no time (bytes 4-7 zero), and marks the best compression (byte 8 is 2).
gzipped_files=(
    usr/share/man/man1/tellbox.1.gz "$manual_page"
    usr/share/doc/tellbox/changelog.Debian.gz "$source/debian/changelog"
)
for ((i = 0; i < ${#gzipped_files[@]}; i += 2)); do
    packaged=$unpacked/${gzipped_files[i]}
    header=$(od -An -tx1 -N9 "$packaged" | tr -d ' \n')
    [ "$header" = 1f8b08000000000002 ] || fail "${gzipped_files[i]} header $header is not gzip -9n's"
    gzip -dc "$packaged" | cmp -s - "${gzipped_files[i + 1]}" ||
        fail "${gzipped_files[i]} does not unpack to ${gzipped_files[i + 1]}"
done

program=$unpacked/usr/bin/tellbox
description=$(file -b "$program")
[[ $description == *"ELF 64-bit"*"pie executable"*", stripped" ]] ||
    fail "usr/bin/tellbox is not a stripped PIE: $description"
readelf -SW "$program" | grep -q ' \.comment ' && fail "usr/bin/tellbox keeps its .comment section"
readelf -lW "$program" | grep -q GNU_RELRO || fail "usr/bin/tellbox has no RELRO segment"
readelf -dW "$program" | grep -q 'FLAGS.*BIND_NOW' || fail "usr/bin/tellbox is not linked with -z now"

# Control fields: name, value (a Depends value is an extended regular expression).
fields=(
    Package tellbox
    Version "$version"
    Architecture "$(dpkg --print-architecture)"
    Section utils
    Priority optional
    Maintainer 'The Tellbox developers <tellbox@example.org>'
    Description 'show an information message box from the command line'
)
for ((i = 0; i < ${#fields[@]}; i += 2)); do
    name=${fields[i]} want=${fields[i + 1]}
    got=$(dpkg-deb -f "$deb" "$name") # whole: head stopping early would fail it (pipefail)
    got=${got%%$'\n'*}                # the field's first line
    [ "$got" = "$want" ] || fail "$name: '$got', not '$want'"
done

# Depends as dpkg-shlibdeps writes it: the libraries' packages, each with the lowest
# version that has the symbols the program uses (none where every version has them, as
# for the Xlib calls in libx11-6); among them the C library and GTK 3, versioned.
depends=$(dpkg-deb -f "$deb" Depends)
[[ $depends =~ ^([a-z0-9][a-z0-9.+-]*(\ \(\>=\ [0-9][^\)]*\))?(,\ |$))+$ ]] ||
    fail "Depends is not a list of packages from dpkg-shlibdeps: $depends"
for library in libc6 libgtk-3-0; do
    [[ ", $depends" == *", $library (>= "* ]] || fail "Depends lacks $library: $depends"
done
long=$(dpkg-deb -f "$deb" Description | tail -n +2)
[[ $long == *"Tellbox shows one information box"* ]] || fail "no long description: $long"

# The -dbgsym package: the debugging information of exactly this program, found by
# its build ID, for the same version.
build_id=$(readelf -n "$program" | sed -n 's/^[[:space:]]*Build ID: //p')
[ -n "$build_id" ] || fail "usr/bin/tellbox has no build ID"
debug_file=./usr/lib/debug/.build-id/${build_id:0:2}/${build_id:2}.debug
# Each listing read whole before it is searched: grep -q may stop reading before its
# writer is done, and pipefail would count the writer's SIGPIPE as a failure.
listing=$(dpkg-deb -c "$dbgsym" | awk '{ print $6 }')
grep -qxF "$debug_file" <<<"$listing" ||
    fail "$(basename "$dbgsym") has no $debug_file"
[ "$(dpkg-deb -f "$dbgsym" Depends)" = "tellbox (= $version)" ] ||
    fail "$(basename "$dbgsym") depends on '$(dpkg-deb -f "$dbgsym" Depends)'"
[ "$(dpkg-deb -f "$dbgsym" Build-Ids)" = "$build_id" ] ||
    fail "$(basename "$dbgsym") names other build IDs: $(dpkg-deb -f "$dbgsym" Build-Ids)"
mkdir "$unpacked/dbgsym"
dpkg-deb -x "$dbgsym" "$unpacked/dbgsym"
sections=$(readelf -SW "$unpacked/dbgsym/$debug_file")
grep -q ' \.debug_info ' <<<"$sections" ||
    fail "$debug_file holds no .debug_info"

[ "$failures" -eq 0 ] || exit 1
echo "ok: $(basename "$deb") holds the $(wc -l <<<"$entries") expected entries, control fields as expected"
