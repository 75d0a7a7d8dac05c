#!/usr/bin/env bash
# Checks what `cmake --install` puts in place, and where:
# - PlainPrefix: this build under a prefix of its own: exactly the expected entries with
#   their modes; the manual page as built; LICENSE as the copyright; nothing that only
#   the Debian package has (no Debian copyright file, changelog or lintian overrides);
#   the program installed speaks German with the catalog installed with it;
# - OtherFolders: a build of its own configured with other GNUInstallDirs folders
#   (BINDIR, DATAROOTDIR and the DATADIR, MANDIR and DOCDIR it gives, without LICENSE;
#   then DATADIR, MANDIR and an absolute DOCDIR set apart), each installed with --strip
#   under DESTDIR: every file in its folder, the program stripped.
#
# Usage: check-install.sh CMAKE BUILD_DIR SOURCE_DIR WORK_DIR
set -euo pipefail
cmake=$1 build=$2 source=$3 work=$4

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
rm -rf "$work"
mkdir -p "$work"

# install BUILD ROOT [OPTION...]: cmake --install BUILD with the options, its log kept.
install() {
    local from=$1 root=$2
    shift 2
    DESTDIR=${DESTDIR:-} "$cmake" --install "$from" "$@" >"$work/install.log" 2>&1 || {
        cat "$work/install.log" >&2
        fail "cmake --install $* failed"
        return 1
    }
}

# files ROOT: the regular files under ROOT with their modes, in byte order.
files() {
    (cd "$1" && find . -type f -printf '%M %P\n' | LC_ALL=C sort -k 2)
}

# --- PlainPrefix
prefix=$work/plain
if install "$build" "$prefix" --prefix "$prefix"; then
    expected='drwxr-xr-x bin
-rwxr-xr-x bin/tellbox
drwxr-xr-x share
drwxr-xr-x share/applications
-rw-r--r-- share/applications/tellbox.desktop
drwxr-xr-x share/doc
drwxr-xr-x share/doc/tellbox
-rw-r--r-- share/doc/tellbox/LICENSE
drwxr-xr-x share/icons
drwxr-xr-x share/icons/hicolor
drwxr-xr-x share/icons/hicolor/16x16
drwxr-xr-x share/icons/hicolor/16x16/apps
-rw-r--r-- share/icons/hicolor/16x16/apps/tellbox.png
drwxr-xr-x share/icons/hicolor/32x32
drwxr-xr-x share/icons/hicolor/32x32/apps
-rw-r--r-- share/icons/hicolor/32x32/apps/tellbox.png
drwxr-xr-x share/icons/hicolor/48x48
drwxr-xr-x share/icons/hicolor/48x48/apps
-rw-r--r-- share/icons/hicolor/48x48/apps/tellbox.png
drwxr-xr-x share/icons/hicolor/scalable
drwxr-xr-x share/icons/hicolor/scalable/apps
-rw-r--r-- share/icons/hicolor/scalable/apps/tellbox.svg
drwxr-xr-x share/locale
drwxr-xr-x share/locale/de
drwxr-xr-x share/locale/de/LC_MESSAGES
-rw-r--r-- share/locale/de/LC_MESSAGES/tellbox.mo
drwxr-xr-x share/locale/fr
drwxr-xr-x share/locale/fr/LC_MESSAGES
-rw-r--r-- share/locale/fr/LC_MESSAGES/tellbox.mo
drwxr-xr-x share/man
drwxr-xr-x share/man/man1
-rw-r--r-- share/man/man1/tellbox.1'
    installed=$(cd "$prefix" && find . -mindepth 1 -printf '%M %P\n' | LC_ALL=C sort -k 2)
    [ "$installed" = "$expected" ] ||
        fail "PlainPrefix: other entries under the prefix:"$'\n'"$(diff <(echo "$expected") <(echo "$installed"))"
    cmp -s "$prefix/share/doc/tellbox/LICENSE" "$source/LICENSE" || fail "PlainPrefix: LICENSE is not the source's"
    cmp -s "$prefix/share/applications/tellbox.desktop" "$source/resources/tellbox.desktop" ||
        fail "PlainPrefix: tellbox.desktop is not the source's"
    # The program installed speaks with the catalogs installed with it, wherever the prefix is.
    caption=$(LC_ALL=C.UTF-8 LANGUAGE=de "$prefix/bin/tellbox" --help | head -n 1)
    [[ $caption == *erwartet* ]] || fail "PlainPrefix: the installed program's German --help begins: $caption"
    [ "$failures" -eq 0 ] &&
        echo "ok: PlainPrefix: exactly the $(wc -l <<<"$expected") expected entries; the program speaks German with its own catalog"
fi

# --- OtherFolders: one build, configured again for the second set of folders (the
# install rules change, the program is not built again).
other=$work/build
before=$failures
"$cmake" -S "$source" -B "$other" -DCMAKE_BUILD_TYPE=Release -DTELLBOX_TESTS=OFF \
    -DCMAKE_INSTALL_PREFIX=/opt/tellbox -DCMAKE_INSTALL_BINDIR=games \
    -DCMAKE_INSTALL_DATAROOTDIR=data -DTELLBOX_INSTALL_LICENSE=OFF >"$work/configure.log" 2>&1 &&
    "$cmake" --build "$other" --target tellbox >"$work/build.log" 2>&1 || {
    cat "$work/configure.log" "$work/build.log" >&2
    fail "OtherFolders: the build failed"
}
# check_folders CASE DESTDIR EXPECTED: the regular files under DESTDIR are EXPECTED, and
# the program is stripped.
check_folders() {
    local got program
    got=$(files "$2")
    [ "$got" = "$3" ] || fail "$1: other files:"$'\n'"$(diff <(echo "$3") <(echo "$got"))"
    program=$(awk '$1 ~ /x/ { print $2; exit }' <<<"$3")
    [[ $(file -b "$2/$program") == *", stripped"* ]] || fail "$1: $program is not stripped: $(file -b "$2/$program")"
}
if [ "$failures" -eq "$before" ]; then
    DESTDIR=$work/root1 install "$other" "$work/root1" --strip &&
        check_folders "OtherFolders (BINDIR, DATAROOTDIR)" "$work/root1" '-rw-r--r-- opt/tellbox/data/applications/tellbox.desktop
-rw-r--r-- opt/tellbox/data/icons/hicolor/16x16/apps/tellbox.png
-rw-r--r-- opt/tellbox/data/icons/hicolor/32x32/apps/tellbox.png
-rw-r--r-- opt/tellbox/data/icons/hicolor/48x48/apps/tellbox.png
-rw-r--r-- opt/tellbox/data/icons/hicolor/scalable/apps/tellbox.svg
-rw-r--r-- opt/tellbox/data/locale/de/LC_MESSAGES/tellbox.mo
-rw-r--r-- opt/tellbox/data/locale/fr/LC_MESSAGES/tellbox.mo
-rw-r--r-- opt/tellbox/data/man/man1/tellbox.1
-rwxr-xr-x opt/tellbox/games/tellbox'
    "$cmake" -S "$source" -B "$other" -DCMAKE_INSTALL_DATADIR=xdg -DCMAKE_INSTALL_MANDIR=manual \
        -DCMAKE_INSTALL_DOCDIR=/usr/share/doc/tellbox-opt -DTELLBOX_INSTALL_LICENSE=ON \
        >"$work/configure.log" 2>&1 || { cat "$work/configure.log" >&2; fail "OtherFolders: configuring again failed"; }
    DESTDIR=$work/root2 install "$other" "$work/root2" --strip &&
        check_folders "OtherFolders (DATADIR, MANDIR, absolute DOCDIR)" "$work/root2" '-rw-r--r-- opt/tellbox/data/locale/de/LC_MESSAGES/tellbox.mo
-rw-r--r-- opt/tellbox/data/locale/fr/LC_MESSAGES/tellbox.mo
-rwxr-xr-x opt/tellbox/games/tellbox
-rw-r--r-- opt/tellbox/manual/man1/tellbox.1
-rw-r--r-- opt/tellbox/xdg/applications/tellbox.desktop
-rw-r--r-- opt/tellbox/xdg/icons/hicolor/16x16/apps/tellbox.png
-rw-r--r-- opt/tellbox/xdg/icons/hicolor/32x32/apps/tellbox.png
-rw-r--r-- opt/tellbox/xdg/icons/hicolor/48x48/apps/tellbox.png
-rw-r--r-- opt/tellbox/xdg/icons/hicolor/scalable/apps/tellbox.svg
-rw-r--r-- usr/share/doc/tellbox-opt/LICENSE'
    [ "$failures" -eq "$before" ] && echo "ok: OtherFolders: every file in its GNUInstallDirs folder, stripped with --strip"
fi
[ "$failures" -eq 0 ]
