#!/usr/bin/env bash
# Checks the desktop entry: desktop-file-validate finds nothing to say about it (no
# error, warning or hint), and it names what the desktops match the box's window with:
# the icon of the installed theme (tellbox), the window class the program sets
# (StartupWMClass, which is also the Wayland app id GTK gives the window: the program's
# name), and it stays out of the menus (NoDisplay), as the program is run from scripts.
#
# Usage: check-desktop-entry.sh DESKTOP_FILE
set -euo pipefail
entry=$1

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

said=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate refuses $entry"
[ -z "$said" ] || fail "desktop-file-validate says:"$'\n'"$said"

# The entry's keys: key, value.
keys=(
    Type Application
    Name Tellbox
    Exec tellbox
    Icon tellbox
    NoDisplay true
    StartupWMClass tellbox
)
for ((i = 0; i < ${#keys[@]}; i += 2)); do
    got=$(sed -n "/^\[Desktop Entry\]/,/^\[/s/^${keys[i]}=//p" "$entry")
    [ "$got" = "${keys[i + 1]}" ] || fail "${keys[i]}='$got', not '${keys[i + 1]}'"
done
[ "$(basename "$entry")" = tellbox.desktop ] || fail "the entry is $(basename "$entry"), not the app id's tellbox.desktop"

[ "$failures" -eq 0 ] || exit 1
echo "ok: $(basename "$entry") validates and names the app id, icon and window class tellbox"
