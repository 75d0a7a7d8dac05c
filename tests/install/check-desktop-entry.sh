#!/usr/bin/env bash
# Checks the desktop entry: desktop-file-validate finds nothing to say about it (no
# error, warning or hint), and it names what the desktops match the box's window with:
# the icon of the installed theme (tellbox), the window class the program sets
# (StartupWMClass, which is also the Wayland app id GTK gives the window: the program's
# name), and it stays out of the menus (NoDisplay), as the program is run from scripts.
# The scalable icon the large views take (the overview, Alt+Tab) loads as an icon theme
# loads it: from a stream, its format known by its first bytes alone, at 96 and 256 px.
#
# Usage: check-desktop-entry.sh DESKTOP_FILE SCALABLE_ICON
set -euo pipefail
entry=$1 icon=$2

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

loaded=$(/usr/bin/python3 -c '
import sys, gi
gi.require_version("GdkPixbuf", "2.0")
from gi.repository import GdkPixbuf, Gio
svg = any(f.get_name() == "svg" for f in GdkPixbuf.Pixbuf.get_formats())
for size in (96, 256):
    if not svg:
        print("no svg loader")
        break
    try:
        stream = Gio.File.new_for_path(sys.argv[1]).read(None)
        icon = GdkPixbuf.Pixbuf.new_from_stream_at_scale(stream, size, size, True, None)
        print(icon.get_width(), icon.get_height())
    except Exception as error:
        print(error)
' "$icon" 2>&1)
if [ "$loaded" = "no svg loader" ]; then
    echo "note: GdkPixbuf has no SVG loader here (librsvg2-common): the icon is not loaded"
elif [ "$loaded" != $'96 96\n256 256' ]; then
    fail "$(basename "$icon") does not load from a stream as an icon theme loads it:"$'\n'"$loaded"
fi

[ "$failures" -eq 0 ] || exit 1
echo "ok: $(basename "$entry") validates and names the app id, icon and window class tellbox"
