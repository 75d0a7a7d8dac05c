#!/usr/bin/env bash
# Checks what a plain `cmake --install` of this build puts under a prefix: exactly the
# expected entries with their modes; nothing that only the Debian package has; and that
# the program installed finds its catalogs under that prefix.
#
# Usage: check-install.sh CMAKE BUILD_DIR
set -euo pipefail
cmake=$1 build=$2

prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
"$cmake" --install "$build" --prefix "$prefix" >"$prefix.log" 2>&1 || {
    cat "$prefix.log" >&2
    rm -f "$prefix.log"
    echo "FAIL: cmake --install failed" >&2
    exit 1
}
rm -f "$prefix.log"

expected='drwxr-xr-x bin
-rwxr-xr-x bin/tellbox
drwxr-xr-x share
drwxr-xr-x share/doc
drwxr-xr-x share/doc/tellbox
-rw-r--r-- share/doc/tellbox/copyright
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
-rw-r--r-- share/man/man1/tellbox.1.gz'

installed=$(cd "$prefix" && find . -mindepth 1 -printf '%M %P\n' | LC_ALL=C sort -k 2)
if [ "$installed" != "$expected" ]; then
    echo "FAIL: cmake --install put other entries under the prefix:" >&2
    diff <(echo "$expected") <(echo "$installed") >&2 || true
    exit 1
fi
# The program installed speaks with the catalogs installed with it, wherever the prefix is.
caption=$(LC_ALL=C.UTF-8 LANGUAGE=de "$prefix/bin/tellbox" --help | head -n 1)
case $caption in
*erwartet*) ;;
*)
    echo "FAIL: the installed program's German --help begins: $caption" >&2
    exit 1
    ;;
esac
echo "ok: cmake --install put in place exactly the $(wc -l <<<"$expected") expected entries;" \
    "the program speaks German with its own catalog"
