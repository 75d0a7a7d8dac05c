#!/usr/bin/env bash
# Installs the .deb with each of the README's install lines, as written, from a folder
# laid out as the README says (the package in build/release/); checks the installed
# program (its version, a box on a virtual display, its icon found by GTK); purges the
# package and checks that none of its files is left behind.
#
# This changes the machine, so it runs only as root, without TELLBOX_NO_INSTALL_TEST set,
# and only where tellbox is not installed already and none of its files exists from
# elsewhere; otherwise it is skipped (exit status 77) and leaves everything as it was. The package is purged
# again on every way out once it has been installed.
#
# Usage: install-run-purge.sh DEB VERSION README
set -euo pipefail
deb=$(realpath "$1") version=$2 readme=$3
upstream_version=${version%-*}
support=$(realpath "$(dirname "$0")/../support")

skip() {
    echo "SKIP: $*"
    exit 77
}
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# --- Checks on the installed package, one function a case.

installed_as_given_version() {
    local status
    status=$(dpkg-query -W -f='${db:Status-Abbrev} ${Version}' tellbox)
    [ "$status" = "ii  $version" ] || fail "dpkg-query says: $status"
}

# Stdout and stderr are read apart, so neither depends on how the two are interleaved.
answers_version() {
    local output
    output=$(env -u DISPLAY -u WAYLAND_DISPLAY timeout 10 /usr/bin/tellbox --version \
        2>"$work/version.stderr") || fail "/usr/bin/tellbox --version ended with status $?"
    [ "$output" = "tellbox $upstream_version" ] ||
        fail "/usr/bin/tellbox --version said '$output', not 'tellbox $upstream_version'"
    [ ! -s "$work/version.stderr" ] ||
        fail "/usr/bin/tellbox --version wrote to stderr: $(cat "$work/version.stderr")"
}

# Waits up to 15 s for COMMAND... to succeed.
wait_for() {
    local tries
    for ((tries = 0; tries < 300; tries++)); do
        "$@" && return 0
        sleep 0.05
    done
    return 1
}

process_ended() {
    ! kill -0 "$1" 2>/dev/null
}

# The window carries the installed icon at each size it has, for taskbars and switchers.
window_has_program_icon() {
    local sizes
    sizes=$(xprop -id "$1" _NET_WM_ICON | grep -o 'Icon ([0-9]* x [0-9]*)' | sort -uV | tr '\n' ' ')
    [ "$sizes" = "Icon (16 x 16) Icon (32 x 32) Icon (48 x 48) " ] ||
        fail "the box's window icon sizes are '$sizes', not 16, 32 and 48"
}

# The window's class names the desktop entry the package installs (its StartupWMClass,
# and on Wayland the app id): desktops take the window's name and icon from it.
window_has_entry_class() {
    local class
    class=$(xprop -id "$1" WM_CLASS)
    [ "$class" = 'WM_CLASS(STRING) = "tellbox", "Tellbox"' ] || fail "the box's window class is: $class"
    grep -qx 'StartupWMClass=tellbox' /usr/share/applications/tellbox.desktop ||
        fail "/usr/share/applications/tellbox.desktop does not name the class tellbox"
}

# The box appears, Return closes it, and the status is an answered box's (0).
shows_box_closed_with_return() {
    local pid window status=0
    /usr/bin/tellbox 'Hello, World' 2>"$work/tellbox.stderr" &
    pid=$!
    if wait_for xdotool search --onlyvisible --pid "$pid" >"$work/window" 2>/dev/null; then
        window=$(head -n 1 "$work/window")
        window_has_program_icon "$window"
        window_has_entry_class "$window"
        xdotool windowfocus --sync "$window"
        xdotool key Return
        wait_for process_ended "$pid" || kill "$pid"
        wait "$pid" || status=$?
        [ "$status" -eq 0 ] || fail "the box closed with Return gave status $status, not 0"
    else
        kill "$pid" 2>/dev/null || true
        fail "no visible window from /usr/bin/tellbox: $(cat "$work/tellbox.stderr")"
    fi
}

# GTK finds the icon named "tellbox" in the installed theme: the PNG drawn for each
# size it has, and for any other the SVG where GTK can load SVG (librsvg's loader, which
# a system need not have), else the largest PNG.
icon_found_by_gtk() {
    local found expected
    # Debian's own python3, which has python3-gi.
    found=$(/usr/bin/python3 -c '
import gi
gi.require_version("Gtk", "3.0")
gi.require_version("GdkPixbuf", "2.0")
from gi.repository import GdkPixbuf, Gtk
svg = any(f.get_name() == "svg" for f in GdkPixbuf.Pixbuf.get_formats())
print("svg" if svg else "no svg")
theme = Gtk.IconTheme.get_default()
for size in (16, 32, 48, 256):
    info = theme.lookup_icon("tellbox", size, 0)
    print(size, info.get_filename() if info else None)
' 2>"$work/icon.stderr") || true
    local large=/usr/share/icons/hicolor/48x48/apps/tellbox.png
    [ "${found%%$'\n'*}" = svg ] && large=/usr/share/icons/hicolor/scalable/apps/tellbox.svg
    expected="16 /usr/share/icons/hicolor/16x16/apps/tellbox.png
32 /usr/share/icons/hicolor/32x32/apps/tellbox.png
48 /usr/share/icons/hicolor/48x48/apps/tellbox.png
256 $large"
    [ "${found#*$'\n'}" = "$expected" ] ||
        fail "GTK's icon theme gives for tellbox:"$'\n'"$found"$'\n'"stderr: $(cat "$work/icon.stderr")"
}

# The checks on the desktop the test kit starts for them: --checks WORK
if [ "${4:-}" = --checks ]; then
    work=$5
    export NO_AT_BRIDGE=1
    for case in installed_as_given_version answers_version shows_box_closed_with_return icon_found_by_gtk; do
        before=$failures
        "$case"
        [ "$failures" -eq "$before" ] && echo "ok: $case"
    done
    [ "$failures" -eq 0 ]
    exit
fi

[ -z "${TELLBOX_NO_INSTALL_TEST:-}" ] || skip "TELLBOX_NO_INSTALL_TEST is set: the package is not installed"
[ "$(id -u)" -eq 0 ] || skip "installing a package needs root; run as root to test apt-get install and purge"
# One such test at a time on the machine, from whichever build: another one's package
# must not come or go while this one runs.
exec {machine_lock}>/run/lock/tellbox-install-run-purge
flock -w 120 "$machine_lock" || { echo "FAIL: another install test holds the lock" >&2; exit 1; }
if dpkg-query -W tellbox >/dev/null 2>&1; then
    skip "a tellbox package is known to dpkg here ($(dpkg-query -W -f='${Version} ${db:Status-Abbrev}' tellbox)); purge it to run this test"
fi

# The package's paths; its files must not exist yet, and the directories that do
# exist already must survive the purge.
mapfile -t paths < <(dpkg-deb -c "$deb" | awk '{ sub(/^\./, "", $6); sub(/\/$/, "", $6); print $6 }')
present_before=()
for path in "${paths[@]}"; do
    if [ -d "$path" ]; then
        present_before+=("$path")
    elif [ -e "$path" ] || [ -L "$path" ]; then
        skip "$path exists already and belongs to no package; the test will not overwrite it"
    fi
done

work=$(mktemp -d)
# What apt reads besides its own configuration: no questions, and a wait for the lock.
printf 'APT::Get::Assume-Yes "true";\nDPkg::Lock::Timeout "120";\n' >"$work/apt.conf"
export APT_CONFIG=$work/apt.conf DEBIAN_FRONTEND=noninteractive
# Runs apt-get or an install line, logging to apt.log, which is shown should it fail.
logged() {
    "$@" >>"$work/apt.log" 2>&1 || {
        cat "$work/apt.log" >&2
        return 1
    }
}
purge() {
    dpkg-query -W tellbox >/dev/null 2>&1 && logged apt-get -q purge tellbox
    rm -rf "$work"
}
trap purge EXIT

# The checkout the README's lines run in, and sudo, which as root just runs the command.
mkdir -p "$work/checkout/build/release" "$work/bin"
cp "$deb" "$work/checkout/build/release/"
printf '#!/bin/sh\nexec "$@"\n' >"$work/bin/sudo"
chmod +x "$work/bin/sudo"
mapfile -t install_lines < <(PYTHONPATH=$support python3 -c 'import readme, sys
print("\n".join(readme.install_lines(readme.read_readme(sys.argv[1]))))' "$readme")
[ "${#install_lines[@]}" -eq 2 ] && [[ ${install_lines[0]} == "sudo "* ]] &&
    [[ ${install_lines[1]} != "sudo "* ]] || {
    echo "FAIL: the README should give two install lines, with sudo and then as root:" \
        "${install_lines[*]}" >&2
    exit 1
}

for line in "${install_lines[@]}"; do
    (cd "$work/checkout" && PATH=$work/bin:$PATH logged sh -c "$line") ||
        { fail "the README's line failed: $line"; continue; }
    echo "installed with: $line"
    "$support/desktop.py" -- "$0" "$deb" "$version" "$readme" --checks "$work" ||
        failures=$((failures + 1))

    # --- Purge, then nothing of the package may be left but directories that were there.
    before=$failures
    mapfile -t listed < <(dpkg -L tellbox)
    logged apt-get -q purge tellbox
    dpkg-query -W tellbox >/dev/null 2>&1 && fail "dpkg still knows tellbox after the purge"
    for path in "${listed[@]}"; do
        [ "$path" = /. ] && continue
        [ -e "$path" ] || [ -L "$path" ] || continue
        [[ " ${present_before[*]} " == *" $path "* ]] || fail "$path is left after the purge"
    done
    [ "$failures" -eq "$before" ] && echo "ok: purged, nothing left"
done

[ "$failures" -eq 0 ] || exit 1
echo "ok: installed with the README's lines, ran and purged $(basename "$deb")"
