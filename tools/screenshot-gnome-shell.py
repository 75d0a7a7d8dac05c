#!/usr/bin/python3
"""Screenshots of two boxes on GNOME Shell (nested in an Xvfb, as the desktop matrix runs
it), as the shell names them from the desktop entry: its top bar with the focused box's
application, the overview and the Alt+Tab switcher.

    tools/screenshot-gnome-shell.py PREFIX OUT_DIR [--no-entry]

PREFIX is where `cmake --install BUILD --prefix PREFIX` put the program: PREFIX/bin/tellbox
is run, and PREFIX/share goes first on the shell's XDG_DATA_DIRS, so that it finds
share/applications/tellbox.desktop and the icon under share/icons, and PREFIX/bin on its
PATH (GLib takes a desktop entry only where the program it runs is on the PATH). With
--no-entry both are left off, to show the shell without the entry. Writes gnome-top-bar.png,
gnome-overview.png and gnome-alt-tab.png (with the suffix -no-entry for --no-entry) into
OUT_DIR."""
import hashlib
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [os.path.join(HERE, "..", "tests", "support"), os.path.join(HERE, "..", "tests", "linux")]

import desktop  # noqa: E402
import desktops_test  # noqa: E402

BOXES = ("The nightly backup finished., Backup", "The disk is 90% full., Disk monitor")
SWITCHER_AREA = "400x200+312+284"  # the middle of the 1024x768 screen, where it opens


def crop_digest(shoot, shot, area):
    shoot(shot)
    cropped = desktop.run_tool("convert", shot, "-crop", area, "-depth", "8", "rgb:-")
    return hashlib.sha256(cropped).hexdigest()


def main():
    if len(sys.argv) not in (3, 4) or sys.argv[3:] not in ([], ["--no-entry"]):
        sys.exit(__doc__)
    prefix, out = (os.path.abspath(path) for path in sys.argv[1:3])
    suffix = "-no-entry" if sys.argv[3:] else ""
    data_dirs = ["/usr/local/share", "/usr/share"]
    if not suffix:
        data_dirs.insert(0, os.path.join(prefix, "share"))
        # GLib takes a desktop entry only where its Exec program is on the PATH.
        os.environ["PATH"] = os.path.join(prefix, "bin") + os.pathsep + os.environ["PATH"]
    os.environ["XDG_DATA_DIRS"] = ":".join(data_dirs)
    os.makedirs(out, exist_ok=True)
    with tempfile.TemporaryDirectory() as scratch, desktop.Processes() as processes:
        env = desktops_test.start_gnome_shell(processes, scratch)
        screen = env.screen
        for words in BOXES:
            box = processes.start([os.path.join(prefix, "bin", "tellbox"), words], env=env,
                                  stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL)
            screen.ready(box.pid)
        shot = os.path.join(scratch, "screen.png")
        # The top bar names the focused window's application once the box has the focus.
        desktop.wait_until_steady("the top bar", lambda: crop_digest(screen.shoot, shot, "400x32+0+0"),
                                  lambda digest: True)
        screen.shoot(os.path.join(out, f"gnome-top-bar{suffix}.png"))

        # The overview: the windows with their application's icon, the dash with it.
        desktop.run_tool("xdotool", "key", "super")
        corner = desktops_test.OVERVIEW_CORNER

        def in_overview():
            screen.shoot(shot)
            return desktops_test.pixel(shot, *corner)[2] < 80
        desktop.wait_for("GNOME Shell's overview", in_overview)
        desktop.wait_until_steady("the overview", lambda: crop_digest(screen.shoot, shot, "1024x768+0+0"),
                                  lambda digest: True)
        screen.shoot(os.path.join(out, f"gnome-overview{suffix}.png"))
        desktop.run_tool("xdotool", "key", "Escape")
        desktop.wait_for("GNOME Shell's desktop", lambda: not in_overview())

        # Alt+Tab held: the switcher, one entry per application.
        before = crop_digest(screen.shoot, shot, SWITCHER_AREA)
        desktop.run_tool("xdotool", "keydown", "alt", "key", "Tab")
        try:
            desktop.wait_until_steady("the Alt+Tab switcher",
                                      lambda: crop_digest(screen.shoot, shot, SWITCHER_AREA),
                                      lambda digest: digest != before)
            screen.shoot(os.path.join(out, f"gnome-alt-tab{suffix}.png"))
        finally:
            desktop.run_tool("xdotool", "keyup", "alt")
    print(f"screenshots in {out}")


if __name__ == "__main__":
    main()
