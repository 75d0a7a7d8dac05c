#!/usr/bin/python3
"""The Linux tellbox under the window managers and compositors people use: one row of
the table below per run, each on a desktop of its own (an Xvfb from -displayfd with the
window manager on it, or a headless Wayland compositor).

On each desktop it opens, one after the other, a box for each of TITLES and checks that
the box's frame lies inside the work area, that the box has the focus, that its title
bar shows the title whole (read back by OCR from a grey crop of the frame's top,
enlarged, plain and negated), that it floats where the window manager tiles, and that
it ends with status 0 and nothing on stderr when answered: the first with Enter, the
second with the close button (asking the window manager to close it, as its close
button does), the others by turns. A desktop that is not installed is skipped (status
77) with the reason.

    desktops_test.py --list
    desktops_test.py --program PATH --request-close PATH DESKTOP
"""

import json
import os
import re
import shutil
import subprocess
import sys
import time
from typing import Callable, NamedTuple

from desktop import (ANSWERED, EXIT_TIMEOUT, START_TIMEOUT, Processes, driver_options,
                     expect_equal, expect_quiet_ok, fail, run_reporting, run_tool,
                     start_x_desktop, use_desktop, wait_for, wait_for_window)

SKIPPED = 77  # CTest's SKIP_RETURN_CODE for these tests

# Short titles that KWin, Openbox and IceWM once cut, and a long one, 69 characters.
TITLES = (" World", " Disk monitor", " Disk C is almost full",
          " Backup of the home folder to the network drive has completed normally")
TEXT = "Hello"

OCR_ENLARGING = "400%"
DRAW_WAIT = 0.3  # seconds for a focused frame to be drawn as focused, once it is


class Desktop(NamedTuple):
    needs: tuple  # programs that must be installed
    start: Callable  # (processes, scratch) -> the environment for programs on it
    tiling: bool = False  # the box must float there


# ---- X11 window managers on an Xvfb ------------------------------------------------

def property_value(text):
    """The value in xprop's line "NAME(TYPE) = VALUE" (or ": window id # ..."), or None
    when the property is not set."""
    found = re.match(r"[^(:=]*(\([^)]*\))?\s*[:=]\s*(.*)", text.strip(), re.S)
    return found.group(2) if found and found.group(1) else None


def root_property(name):
    return property_value(run_tool("xprop", "-root", name).decode())


def window_property(window, name):
    return property_value(run_tool("xprop", "-id", window, name).decode())


def numbers(text):
    return [int(word, 0) for word in re.findall(r"0x[0-9a-fA-F]+|\d+", text or "")]


def start_window_manager(command, extra_env=None, config=None):
    """Starts an X window manager (its command, with {config} for the file made from
    the config text) and waits until it manages the screen."""
    def start(processes, scratch):
        home = os.path.join(scratch, "home")
        os.makedirs(home, exist_ok=True)
        runtime = os.path.join(scratch, "runtime")
        os.mkdir(runtime, 0o700)
        # A home of the run's own: no one's settings, and none left behind.
        env = start_x_desktop(processes, runtime, HOME=home, XDG_CONFIG_HOME=home,
                              **(extra_env or {}))
        use_desktop(env)
        words = list(command)
        if config is not None:
            path = os.path.join(scratch, "wm.conf")
            with open(path, "w") as file:
                file.write(config)
            words = [word.replace("{config}", path) for word in words]
        log = open(os.path.join(scratch, "wm.log"), "wb")
        manager = processes.start(words, env=env, stdin=subprocess.DEVNULL, stdout=log,
                                  stderr=subprocess.STDOUT)

        def managing():
            if manager.poll() is not None:
                with open(log.name, "rb") as output:
                    fail(f"{command[0]} ended with {manager.returncode}: "
                         f"{output.read().decode(errors='replace')[-2000:]}")
            return root_property("_NET_SUPPORTING_WM_CHECK") is not None
        wait_for(f"{command[0]} to manage the screen", managing, 2 * START_TIMEOUT)
        return env
    return start


def geometry_of(window):
    """x, y, width, height of the window on the screen."""
    info = run_tool("xwininfo", "-id", window).decode()
    value = {key: int(re.search(rf"{key}:\s+(-?\d+)", info).group(1))
             for key in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height")}
    return (value["Absolute upper-left X"], value["Absolute upper-left Y"],
            value["Width"], value["Height"])


def top_level_frame(window):
    """The window's ancestor that is a child of the root: the window manager's frame."""
    while True:
        tree = run_tool("xwininfo", "-tree", "-id", window).decode()
        root = re.search(r"Root window id: (0x[0-9a-f]+)", tree).group(1)
        parent = re.search(r"Parent window id: (0x[0-9a-f]+)", tree).group(1)
        if parent == root:
            return window
        window = parent


def frame_of(window):
    """The frame's rectangle and the height of what is drawn above the window, from
    _NET_FRAME_EXTENTS, or from the frame window where a manager does not set it."""
    x, y, width, height = geometry_of(window)
    extents = numbers(window_property(window, "_NET_FRAME_EXTENTS"))
    if len(extents) == 4 and extents[2] > 0:
        left, right, top, bottom = extents
        return (x - left, y - top, width + left + right, height + top + bottom), top
    fx, fy, fwidth, fheight = geometry_of(top_level_frame(window))
    return (fx, fy, fwidth, fheight), y - fy


def work_area():
    """The work area the window manager sets, or the whole screen where it sets none."""
    area = numbers(root_property("_NET_WORKAREA"))[:4]
    if len(area) == 4:
        return area
    screen = re.search(r"dimensions:\s+(\d+)x(\d+)", run_tool("xdpyinfo").decode())
    return [0, 0, int(screen.group(1)), int(screen.group(2))]


def check_inside_work_area(frame):
    area = work_area()
    x, y, width, height = frame
    if not (x >= area[0] and y >= area[1] and x + width <= area[0] + area[2]
            and y + height <= area[1] + area[3]):
        fail(f"the frame {frame} is not inside the work area {tuple(area)}")


def check_focused(window):
    def focused():
        active = numbers(root_property("_NET_ACTIVE_WINDOW"))
        return active and active[0] == int(window, 0)
    try:
        wait_for("the box to have the focus", focused)
    except AssertionError:
        fail(f"the box is not focused: _NET_ACTIVE_WINDOW {root_property('_NET_ACTIVE_WINDOW')}")


def i3_floats(window):
    tree = json.loads(run_tool("i3-msg", "-t", "get_tree"))

    def find(node, floating):
        if node.get("window") == int(window, 0):
            return floating
        for child in node.get("nodes", []):
            found = find(child, floating)
            if found is not None:
                return found
        for child in node.get("floating_nodes", []):
            found = find(child, True)
            if found is not None:
                return found
        return None
    return find(tree, False)


# ---- reading the title bar -------------------------------------------------------

def letters(text):
    return re.sub(r"[^a-z0-9]", "", text.lower())


# Grey crops to read: the luminance, and the red channel alone, which shows light text
# on a blue gradient (Openbox's) far more clearly; each plain and negated.
GREY_CROPS = (("luminance", ["-colorspace", "Gray"]), ("red", ["-channel", "R", "-separate"]))


def title_readings(shot, scratch, title):
    """What tesseract reads on the image file shot, grey, enlarged, plain and negated:
    every reading up to the first that shows title whole."""
    readings = []
    for name, grey in GREY_CROPS:
        for negate in ([], ["-negate"]):
            prepared = os.path.join(scratch, f"title-{name}{'-negated' if negate else ''}.png")
            run_tool("convert", shot, *grey, "-resize", OCR_ENLARGING, *negate, prepared)
            result = subprocess.run(["tesseract", prepared, "stdout", "--psm", "7"],
                                    capture_output=True, timeout=START_TIMEOUT)
            readings.append(result.stdout.decode(errors="replace").strip())
            if shows_whole(title, readings[-1]):
                return readings
    return readings


def shows_whole(title, reading):
    return letters(title) in letters(reading)


def check_title_whole(title, readings):
    if not any(shows_whole(title, reading) for reading in readings):
        fail(f"the title bar does not show {title.strip()!r} whole; read {readings}")


def x11_title_readings(frame, bar, scratch, title):
    x, y, width, _ = frame
    shot = os.path.join(scratch, "title.png")
    run_tool("import", "-window", "root", "-crop", f"{width}x{bar}+{x}+{y}", "+repage", shot)
    if os.environ.get("TELLBOX_KEEP_SHOTS"):
        shutil.copy(shot, os.path.join(os.environ["TELLBOX_KEEP_SHOTS"], f"{time.time()}.png"))
    return title_readings(shot, scratch, title)


# ---- the rows ---------------------------------------------------------------------

def start_box(processes, program, title, scratch, env):
    stderr = open(os.path.join(scratch, "tellbox.err"), "w+b")
    process = processes.start([program, f"{TEXT},{title}"], env=env, stdin=subprocess.DEVNULL,
                              stdout=subprocess.DEVNULL, stderr=stderr)
    return process, stderr


def answer_x11(index, window, request_close):
    if index % 2 == 0:
        run_tool("xdotool", "key", "Return")
    else:
        run_tool(request_close, "--window-manager", window)


def run_x11_row(name, desktop, program, request_close, scratch):
    with Processes() as processes:
        env = desktop.start(processes, scratch)
        for index, title in enumerate(TITLES):
            process, stderr = start_box(processes, program, title, scratch, env)
            window, _ = wait_for_window(process, "tellbox")
            check_focused(window)
            frame, bar = wait_for("the frame", lambda: frame_of(window))
            check_inside_work_area(frame)
            if desktop.tiling:
                expect_equal("the box floats", i3_floats(window), True)
            time.sleep(DRAW_WAIT)
            check_title_whole(title, x11_title_readings(frame, bar, scratch, title))
            answer_x11(index, window, request_close)
            expect_quiet_ok(process, stderr, f"{name}: the box of {title.strip()!r} stayed open")


I3_CONFIG = """# The box alone on i3: no bar, no first-start wizard.
font pango:DejaVu Sans 10
focus_follows_mouse no
"""

DESKTOPS = {
    "openbox": Desktop(("openbox",), start_window_manager(["openbox"])),
    "xfwm4": Desktop(("xfwm4",), start_window_manager(["xfwm4", "--compositor=off"])),
    "icewm": Desktop(("icewm",), start_window_manager(["icewm"])),
    "i3": Desktop(("i3", "i3-msg"), start_window_manager(["i3", "-c", "{config}"],
                                                         config=I3_CONFIG), tiling=True),
    "kwin_x11": Desktop(("kwin_x11",), start_window_manager(
        ["kwin_x11"], {"KWIN_COMPOSE": "N", "QT_QPA_PLATFORM": "xcb"})),
    "mutter_x11": Desktop(("mutter",), start_window_manager(["mutter", "--x11"])),
}

COMMON_NEEDS = ("tesseract", "convert", "import", "xdotool", "xprop", "xwininfo", "xdpyinfo")


def missing_programs(desktop):
    return [name for name in (*desktop.needs, *COMMON_NEEDS) if shutil.which(name) is None]


def main():
    parsed = driver_options("Runs the Linux tellbox on one desktop of the table.", DESKTOPS,
                            {"program": "the tellbox to run",
                             "request-close": "the request_close helper"})
    if parsed is None:
        return 0
    options, desktops = parsed
    desktop = desktops[options.case]
    missing = missing_programs(desktop)
    if missing:
        print(f"skipped {options.case}: not installed: {', '.join(missing)}")
        return SKIPPED
    return run_reporting(options.case, "tellbox-desktops-", lambda scratch: run_x11_row(
        options.case, desktop, options.program, options.request_close, scratch))


if __name__ == "__main__":
    sys.exit(main())
