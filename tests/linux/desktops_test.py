#!/usr/bin/python3
"""The Linux tellbox under the window managers and compositors people use: one row of
the table below per run, each on a desktop of its own: an Xvfb (from -displayfd) with
the window manager on it, Weston in a window on an Xvfb (for a keyboard, a pointer and
its screen), a headless sway or a headless mutter.

On each desktop it opens, one after the other, a box for each of TITLES and checks that
the box's frame lies inside the work area, that the box has the focus, that its title
bar shows the title whole (read back by OCR from a grey crop of the frame's top,
enlarged, plain and negated), that it floats where the window manager tiles, and that
it ends with status 0 and nothing on stderr when answered: the first with Enter, the
second with the close button, the others by turns. The close button is asked for as a
pager does (_NET_CLOSE_WINDOW) on X11, clicked on Weston, sway's kill on sway, mutter's
Alt+F4 on headless mutter, where nothing shows the screen or where the window is (the
focus and the answers are checked there). On Weston a title far too long also keeps the
box to three quarters of the screen. On Weston without a seat (headless: no keys, no
pointer) one box is answered through its OK button's accessible action, with nothing
on stderr. A desktop that is not installed is skipped (status 77) with the reason.

    desktops_test.py --list
    desktops_test.py --program PATH --request-close PATH --key-watch PATH
                     --set-events-module PATH DESKTOP
"""

import difflib
import glob
import json
import os
import pwd
import re
import shutil
import subprocess
import sys
import time
from typing import Callable, NamedTuple

from desktop import (SETTLE_TIMEOUT, SKIPPED, START_TIMEOUT, TITLE_GOES_ON, Skipped,
                     Accessible, Processes, accepts_connections, check_servers_running,
                     driver_options, expect_equal, expect_quiet_ok, expect_told, fail,
                     numbered_lines, read_until, run_reporting, run_tool, start_session_bus,
                     start_wayland_desktop, start_window_manager, start_x_desktop,
                     lit_area, test_environment, use_desktop, visible_window_of, wait_for, wait_for_window,
                     wait_until_active, wait_until_steady)
import usage

# Short titles that KWin, Openbox and IceWM once cut, and a long one, 69 characters.
TITLES = (" World", " Disk monitor", " Disk C is almost full",
          " Backup of the home folder to the network drive has completed normally")
TEXT = "Hello"
# Far wider than the box may be: where GTK draws the title bar, the box keeps to three
# quarters of the screen's width all the same, its title cut at the end.
TOO_LONG_TITLE = " " + " ".join(f"word{number:03}" for number in range(19))[:149]
WIDEST_BOX = 1024 * 3 // 4

OCR_ENLARGING = "400%"
OCR_TIMEOUT = 60.0  # seconds for tesseract to read one crop, on a loaded machine
PROBE_TRIES = 6
PROBE_TIMEOUT = 5.0  # seconds for a new window to get the focus, once the manager is up
POLL = 0.05
# Seconds, at most, for a box's title bar to be drawn whole (as focused, in its final
# place) once the box has the focus: it is read again and again until then.
TITLE_TIMEOUT = 30.0
FOCUS_TIMEOUT = 2 * START_TIMEOUT  # for the box to have the focus and keep it


class Desktop(NamedTuple):
    needs: tuple  # programs that must be installed
    start: Callable  # (processes, scratch) -> the environment for programs on it
    run: Callable  # (name, desktop, program, request_close, scratch): the row's checks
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


def window_manager(command, extra_env=None, config=None, screen=(1024, 768)):
    """How to start an X window manager on an Xvfb of its own, of screen's size (its
    command, with {config} for the file made from the config text), once it manages the
    screen and focuses new windows."""
    def start(processes, scratch):
        home = os.path.join(scratch, "home")
        os.makedirs(home, exist_ok=True)
        runtime = os.path.join(scratch, "runtime")
        os.mkdir(runtime, 0o700)
        # A home of the run's own: no one's settings, and none left behind.
        env = start_x_desktop(processes, runtime, *screen, HOME=home, XDG_CONFIG_HOME=home,
                              **(extra_env or {}))
        use_desktop(env)
        words = list(command)
        if config is not None:
            path = os.path.join(scratch, "wm.conf")
            with open(path, "w") as file:
                file.write(config)
            words = [word.replace("{config}", path) for word in words]
        start_window_manager(processes, env, words, os.path.join(scratch, "wm.log"))
        wait_until_focusing_new_windows(processes, env, command[0])
        return env
    return start


def visible_window_named(name):
    """The first visible window whose class has that name (xlogo sets no _NET_WM_PID)."""
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--classname", name],
                           capture_output=True, timeout=START_TIMEOUT)
    windows = found.stdout.split()
    return windows[0].decode() if found.returncode == 0 and windows else None


def wait_until_focusing_new_windows(processes, env, what):
    """Until a new window (xlogo's) gets the focus: a window manager that is still
    starting takes a window mapped meanwhile for one it found there, and leaves it
    unfocused; so a probe that is not shown and focused soon is tried again. The
    focused probe stays open, as the terminal that a script runs in would, and its
    window is returned: a focused window closing just before a box maps would have some
    managers (xfwm4) move the focus on after the box has it."""
    outcomes = []
    for _ in range(PROBE_TRIES):
        # Small, in a corner, black on the black root: no part of it shows around a box
        # in screenshots.
        probe = processes.start(["xlogo", "-geometry", "32x32+0+0", "-bg", "black", "-fg", "black"],
                                env=env, stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        deadline = time.monotonic() + PROBE_TIMEOUT
        window, focused = None, False
        while time.monotonic() < deadline and probe.poll() is None and not focused:
            check_servers_running(f"{what} to focus a new window")
            window = window or visible_window_named("xlogo")
            active = numbers(root_property("_NET_ACTIVE_WINDOW")) if window else []
            focused = bool(active) and active[0] == int(window, 0)
            time.sleep(POLL)
        if focused:
            return window
        probe.kill()
        _, errors = probe.communicate()
        outcomes.append(f"window {window}, status {probe.returncode}, "
                        f"stderr {errors.decode(errors='replace').strip()!r}")
    fail(f"{what} focuses no new window: {'; '.join(outcomes)}")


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


def inside_work_area(frame):
    area = work_area()
    x, y, width, height = frame
    return (x >= area[0] and y >= area[1] and x + width <= area[0] + area[2]
            and y + height <= area[1] + area[3])


def check_inside_work_area(window):
    """The window's frame lies inside the work area, once the manager has placed it."""
    frame = read_until(lambda: frame_of(window)[0], inside_work_area, SETTLE_TIMEOUT,
                       "the frame inside the work area")
    if not inside_work_area(frame):
        fail(f"the frame {frame} is not inside the work area {tuple(work_area())}")


def active_window():
    """_NET_ACTIVE_WINDOW's window, as a number (0: none), or None where it is not set."""
    active = numbers(root_property("_NET_ACTIVE_WINDOW"))
    return active[0] if active else None


def check_focused(window, title):
    """The box has the focus, and keeps it for a while: a manager still placing it, or
    still busy with the window before it, may hand the focus on once more."""
    try:
        wait_until_steady("the box to have the focus", active_window,
                          lambda active: active == int(window, 0), FOCUS_TIMEOUT)
    except AssertionError as failure:
        fail(f"the box of {title.strip()!r} ({window}) is not focused: {failure}")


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


def title_language(title):
    """The language tesseract reads title in: Simplified Chinese for a title in Han
    characters, else English."""
    return "chi_sim" if re.search("[\u4e00-\u9fff]", title) else "eng"


def title_readings(shot, scratch, title):
    """What tesseract reads on the image file shot, grey, enlarged, plain and negated, in
    the title's language: every reading up to the first that shows title whole."""
    readings = []
    for name, grey in GREY_CROPS:
        for negate in ([], ["-negate"]):
            prepared = os.path.join(scratch, f"title-{name}{'-negated' if negate else ''}.png")
            run_tool("convert", shot, *grey, "-resize", OCR_ENLARGING, *negate, prepared)
            # One thread: tesseract's threads only crowd a busy machine, many times slower.
            result = subprocess.run(["tesseract", prepared, "stdout", "-l",
                                     title_language(title), "--psm", "7"],
                                    capture_output=True, timeout=OCR_TIMEOUT,
                                    env={**os.environ, "OMP_THREAD_LIMIT": "1"})
            readings.append(result.stdout.decode(errors="replace").strip())
            if shows_whole(title, readings[-1]):
                return readings
    return readings


def shows_whole(title, reading):
    """The reading shows title whole: its Latin letters and digits, or a Chinese title up
    to its last character (reads_whole)."""
    if title_language(title) != "eng":
        return reads_whole(title, reading)
    return letters(title) in letters(reading)


def check_title_whole(title, readings):
    if not any(shows_whole(title, reading) for reading in readings):
        fail(f"the title bar does not show {title.strip()!r} whole; read {readings}")


def read_title_until_whole(title, shoot, scratch, timeout=TITLE_TIMEOUT):
    """Takes the title bar's picture with shoot(path) and reads it, again and again, until
    a reading shows title whole or timeout seconds have passed (a window manager draws a
    new frame, or its final place, a while after the window has the focus); then checks
    the last readings. shoot may fail, or give no picture (None), while there is nothing
    to take yet."""
    shot = os.path.join(scratch, "title.png")
    tries = 0

    def read():
        nonlocal tries
        tries += 1
        if shoot(shot) is None:
            return ["(no picture)"]
        return title_readings(shot, scratch, title)

    readings = read_until(read, lambda found: any(shows_whole(title, reading)
                                                  for reading in found),
                          timeout, f"the title bar to show {title.strip()!r}")
    if not any(shows_whole(title, reading) for reading in readings):
        fail(f"the title bar does not show {title.strip()!r} whole after {tries} pictures "
             f"in {timeout:.0f} s; last read {readings}")


def x11_title_shooter(window):
    """shoot for read_title_until_whole on X11: the frame's top, where it is now."""
    def shoot(path):
        frame, bar = frame_of(window)
        x, y, width, _ = frame
        if bar <= 0 or width <= 0:
            return None
        run_tool("import", "-window", "root", "-crop", f"{width}x{bar}+{x}+{y}", "+repage",
                 path)
        return path
    return shoot


# ---- the rows ---------------------------------------------------------------------

def start_box(processes, program, title, scratch, env, text=TEXT):
    stderr = open(os.path.join(scratch, "tellbox.err"), "w+b")
    process = processes.start([program, f"{text},{title}"], env=env, stdin=subprocess.DEVNULL,
                              stdout=subprocess.DEVNULL, stderr=stderr)
    return process, stderr


def answer_x11(index, window, request_close):
    if index % 2 == 0:
        run_tool("xdotool", "key", "Return")
    else:
        run_tool(request_close, "--window-manager", window)



def box_on_x11(name, desktop, program, request_close, scratch, titles=TITLES):
    with Processes() as processes:
        env = desktop.start(processes, scratch)
        # The probe the manager focused: the window a script's terminal would be, which
        # has the focus again before each next box opens.
        before = active_window()
        for index, title in enumerate(titles):
            wait_until_steady("the focus back on the window before the box", active_window,
                              lambda active: active == before, FOCUS_TIMEOUT)
            process, stderr = start_box(processes, program, title, scratch, env)
            window, _ = wait_for_window(process, "tellbox")
            check_focused(window, title)
            check_inside_work_area(window)
            if desktop.tiling:
                expect_equal("the box floats", i3_floats(window), True)
            read_title_until_whole(title, x11_title_shooter(window), scratch)
            answer_x11(index, window, request_close)
            expect_quiet_ok(process, stderr, f"{name}: the box of {title.strip()!r} stayed open")


# ---- a key held down from before the box, repeated by the X server itself -------

KEY_WATCH = "key_watch"  # the helper that prints the key presses reaching a window
SET_EVENTS_MODULE = "set_events_module.so"  # the GTK module that sets the events anew


def watch_keys(processes, window, scratch, name, core=False):
    """key_watch on window and its children (the keys reach every client that asks for
    them on the window that has the focus: GTK's is a child of its window, which it
    gives the focus when the window manager offers it), or with core, xev: where a
    client takes keys through XInput 2 on a window, none gets them there as core events,
    as GTK does with GDK_CORE_DEVICE_EVENTS; a function that counts the X server's
    repeats of Return there so far (with core, its presses)."""
    children = re.findall(r"^\s+(0x[0-9a-f]+)", run_tool("xwininfo", "-children", "-id",
                                                          window).decode(), re.M)
    paths = []
    for watched in (window, *children):
        paths.append(os.path.join(scratch, f"keys-{name}-{watched}.log"))
        command = (["xev", "-id", watched, "-event", "keyboard"] if core
                   else [KEY_WATCH, watched])
        with open(paths[-1], "w+b") as log:
            processes.start(command, stdin=subprocess.DEVNULL, stdout=log,
                            stderr=subprocess.STDOUT)
            if not core:
                wait_for(f"key_watch on the {name}", lambda: os.path.getsize(paths[-1]) > 0)
                log.seek(0)
                expect_equal("key_watch's first line", log.readline(), b"watching\n")

    def repeats():
        count = 0
        for path in paths:
            with open(path, "rb") as log:
                found = log.read()
            if core:
                count += len(re.findall(rb"KeyPress event,[^\n]*\n[^\n]*\n[^\n]*keycode 36 ",
                                        found))
            else:
                count += found.split(b"\n").count(b"repeat 36")
        return count
    return repeats


REPEATS = 3  # the server's repeats of the held Enter to see before judging


def held_enter(repeating_first, environment=None, core=False):
    """Enter pressed in the focused window before the box opens and held down, with the
    server's own repeat (no xset r off; with repeating_first, the box starts once it
    repeats there): the box gets the focus and the repeats, and stays open; once Enter is
    released it copies itself on Ctrl+C (it has handled every key before) and a new
    Enter answers it. environment: more of the box's, a function; core: GTK takes its
    keys as core events (GDK_CORE_DEVICE_EVENTS)."""
    def run(name, desktop, program, request_close, scratch):
        with Processes() as processes:
            env = desktop.start(processes, scratch)
            before = hex(active_window())
            run_tool("xdotool", "keydown", "Return")
            try:
                if repeating_first:
                    repeats = watch_keys(processes, before, scratch, "before")
                    wait_for("Enter's repeats in the window before the box",
                             lambda: repeats() >= REPEATS)
                process, stderr = start_box(processes, program, TITLES[0], scratch,
                                            {**env, **(environment() if environment else {}),
                                             **({"GDK_CORE_DEVICE_EVENTS": "1"} if core
                                                else {})})
                window, _ = wait_for_window(process, "tellbox")
                check_focused(window, TITLES[0])
                repeats = watch_keys(processes, window, scratch, "box", core)

                def repeated():
                    if process.poll() is not None:
                        fail(f"tellbox ended with {process.returncode} on the held Enter")
                    return repeats() >= REPEATS
                wait_for("Enter's repeats in the box", repeated)
            finally:
                run_tool("xdotool", "keyup", "Return")
            run_tool("xdotool", "key", "ctrl+c")

            def copied():
                if process.poll() is not None:
                    fail(f"tellbox ended with {process.returncode} before its copy")
                clip = subprocess.run(["xclip", "-selection", "clipboard", "-o"], env=env,
                                      capture_output=True, timeout=START_TIMEOUT).stdout
                return TITLES[0].encode() in clip and TEXT.encode() in clip
            wait_for("the box to copy itself after the held Enter", copied, SETTLE_TIMEOUT)
            run_tool("xdotool", "key", "Return")
            expect_quiet_ok(process, stderr, f"{name}: a new Enter left the box open")
    return run


# ---- GTK's own title bar on X11 (GTK_CSD=1) -------------------------------------

# The shortest title found that made libfribidi 1.0.8 read freed memory, laid out whole
# in GTK's own title bar (as in the unit test of the text's pieces): 74 levels open.
DEEP_BIDI_TITLE = (
    "\u202b\u2067\u2067\u2067\u202b\u2067\u202e\u202e\u2068\u05d0\u2067\u2066\u2066\u2066"
    "\u202d\u2068\u2066\u202a\u2066\u2068\u202b\u2067\u2066\u2068\u202d\u2067\u2067\u2067"
    "\u202b\u2067\u2066\u2068\u2068\u202e\u202a\u202d\u202d\u2066\u2066\u2069\u2069\u202a"
    "\u202d\u2066\u202d\u2066\u2066\u2066\u2069\u202d\u2066\u202d\u2068\u2068\u2068\u202e"
    "\u202b\u2068\u202e\u05d0\u2068\u2068\u2066\u2068\u2067\u2068\u202e\u202e\u202a\u202d"
    "\u200f\u2068\u2066\u202d\u2066\u2066\u2069\u202d\u202b\u2066 \u202c\u2068a")
OWN_BAR = 30  # pixels of GTK's own title bar read, below the shadow GTK draws around it
LIGHT = 0.6  # the least mean brightness of a title bar drawn in the light theme
VALGRIND_TIMEOUT = 90.0  # seconds for the box to show under valgrind, on a loaded machine


def own_title_bar_shooter(window):
    """shoot for read_title_until_whole: the top of the window inside the shadow that GTK
    draws around it (_GTK_FRAME_EXTENTS), where its own title bar is."""
    def shoot(path):
        x, y, width, _ = geometry_of(window)
        left, right, top, _ = (numbers(window_property(window, "_GTK_FRAME_EXTENTS"))
                               or [0, 0, 0, 0])
        if width - left - right <= 0:
            return None
        run_tool("import", "-window", "root", "-crop",
                 f"{width - left - right}x{OWN_BAR}+{x + left}+{y + top}", "+repage", path)
        return path
    return shoot


MANAGER_STARTS = 3  # xfwm4 with its compositor ends now and then as it starts (status 1)


def start_desktop_again_if_ended(desktop, scratch, first):
    """desktop started in a Processes block of its own, and first(processes, env), the
    row's first steps on it; returned are the block, the desktop's environment and what
    first returned. All is started afresh, up to MANAGER_STARTS times, where the window
    manager ends while starting or during those first steps."""
    for attempt in range(1, MANAGER_STARTS + 1):
        processes = Processes()
        folder = os.path.join(scratch, f"start-{attempt}")
        os.mkdir(folder)
        try:
            env = desktop.start(processes, folder)
            return processes, env, first(processes, env)
        except AssertionError as failure:
            processes.__exit__(None, None, None)
            manager = os.path.basename(desktop.needs[0])
            if attempt == MANAGER_STARTS or f"{manager} ended with " not in str(failure):
                raise
            print(f"{failure}; started again")


def gtk_csd_on_x11(name, desktop, program, request_close, scratch):
    """With GTK_CSD=1, GTK draws the title bar itself: the window manager draws no frame
    around it (the box asks for no decorations over GTK's bar), the bar is drawn light
    (the compact theme has its rules) and shows the title; answered with Enter. Then a
    box titled DEEP_BIDI_TITLE under valgrind: no error (GTK's bar is given only the
    title's bidi-safe part, even while the window is realized)."""
    def first(processes, env):
        env = {**env, "GTK_CSD": "1"}
        process, stderr = start_box(processes, program, TITLES[1], scratch, env)
        window, _ = wait_for_window(process, "tellbox")
        return env, process, stderr, window

    processes, _, (env, process, stderr, window) = start_desktop_again_if_ended(
        desktop, scratch, first)
    with processes:
        check_focused(window, TITLES[1])
        extents = numbers(window_property(window, "_NET_FRAME_EXTENTS"))
        if any(extents):
            fail(f"the window manager frames GTK's own title bar too: {extents}")
        read_title_until_whole(TITLES[1], own_title_bar_shooter(window), scratch)
        shot = own_title_bar_shooter(window)(os.path.join(scratch, "bar.png"))
        brightness = float(run_tool("convert", shot, "-colorspace", "Gray", "-format",
                                    "%[fx:mean]", "info:"))
        if brightness < LIGHT:
            fail(f"GTK's own title bar is dark: mean brightness {brightness:.2f}")
        answer_x11(0, window, request_close)
        expect_quiet_ok(process, stderr, f"{name}: the box stayed open")

        log = os.path.join(scratch, "valgrind.log")
        checked = processes.start(["valgrind", f"--log-file={log}", program,
                                   f"{TEXT},{DEEP_BIDI_TITLE}"], env=env,
                                  stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL)
        def shown():
            if checked.poll() is not None:
                fail(f"valgrind ended with {checked.returncode} before the box showed")
            return visible_window_of(checked.pid)
        window = wait_for("the box under valgrind", shown, VALGRIND_TIMEOUT)
        check_focused(window, "the bidi title")
        run_tool("xdotool", "key", "Return")
        try:
            checked.wait(VALGRIND_TIMEOUT)
        except subprocess.TimeoutExpired:
            fail("the box under valgrind stayed open after Enter")
        with open(log) as file:
            summary = re.findall(r"ERROR SUMMARY: (\d+) errors", file.read())
        expect_equal("valgrind's errors", summary, ["0"])


# ---- small screens, and work areas bounded by docks ------------------------------

SMALL_SCREEN = (320, 240)
MANY_LINES = "\\n".join(f"line {number}" for number in range(1, 201))  # the program's \n


def dock_work_area():
    """The screen less the edges that dock windows reserve with _NET_WM_STRUT_PARTIAL
    (i3bar's: i3 publishes no _NET_WORKAREA)."""
    screen = re.search(r"dimensions:\s+(\d+)x(\d+)", run_tool("xdpyinfo").decode())
    width, height = int(screen.group(1)), int(screen.group(2))
    left, top, right, bottom = 0, 0, width, height
    found = subprocess.run(["xdotool", "search", "--class", "i3bar"], capture_output=True,
                           timeout=START_TIMEOUT).stdout.split()
    for window in found:
        strut = numbers(window_property(window.decode(), "_NET_WM_STRUT_PARTIAL"))[:4]
        if len(strut) == 4:
            left, right = max(left, strut[0]), min(right, width - strut[1])
            top, bottom = max(top, strut[2]), min(bottom, height - strut[3])
    return [left, top, right - left, bottom - top]


def wait_for_dock():
    """Until a dock window reserves an edge: the work area is bounded by it."""
    def reserved():
        area = dock_work_area()
        screen = re.search(r"dimensions:\s+(\d+)x(\d+)", run_tool("xdpyinfo").decode())
        return area[3] < int(screen.group(2)) or area[2] < int(screen.group(1))
    wait_for("a dock window's strut", reserved)


def long_box_inside(scale=1, docks=False, centred=False):
    """A row's checks on a screen too small for the box: a box of 200 lines at GDK_SCALE
    scale, whose whole frame must lie inside the work area (with docks, the screen less
    the docks' struts), centred there where asked, focused, floating where the manager
    tiles, answered with Enter. No title can be read whole on such a screen."""
    def run(name, desktop, program, request_close, scratch):
        with Processes() as processes:
            env = desktop.start(processes, scratch)
            if docks:
                wait_for_dock()
            process, stderr = start_box(processes, program, " Lines", scratch,
                                        {**env, "GDK_SCALE": str(scale)}, text=MANY_LINES)
            window, _ = wait_for_window(process, "tellbox")
            check_focused(window, " Lines")
            frame, _ = wait_for("the frame", lambda: frame_of(window))
            area = dock_work_area() if docks else work_area()
            wait_for(f"the frame {frame_of(window)[0]} inside the work area {tuple(area)}",
                     lambda: is_inside(frame_of(window)[0], area), SETTLE)
            if centred:
                whole = (area[0] + area[2] / 2, area[1] + area[3] / 2)
                wait_until_steady(f"the frame centred on the work area {tuple(area)}",
                                  lambda: frame_of(window)[0],
                                  lambda frame: centred_on(frame, whole), SETTLE)
            if desktop.tiling:
                expect_equal("the box floats", i3_floats(window), True)
            run_tool("xdotool", "key", "Return")
            expect_quiet_ok(process, stderr, f"{name}: the box stayed open")
    return run


SETTLE = 5.0  # seconds for the manager to put the frame in its final place
CENTRE_SLACK = 1  # px: a centre rounded the other way


def centred_on(frame, centre):
    """The frame's centre is centre's, but for rounding."""
    x, y, width, height = frame
    return (abs(x + width / 2 - centre[0]) <= CENTRE_SLACK
            and abs(y + height / 2 - centre[1]) <= CENTRE_SLACK)


GTK_ALERT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "gtk_alert.py")


def centred_as_gtk_alert(docks=False):
    """A row's checks: the box's frame centred where GTK's own alert's is, on the same
    desktop (i3 centres a floating window on its workspace, the screen less its bar; with
    docks, once a dock reserves its edge), inside the work area; both answered with
    Enter."""
    def run(name, desktop, program, request_close, scratch):
        centred_where_gtk_alert_is(name, desktop, program, scratch, docks)
    return run


def centred_where_gtk_alert_is(name, desktop, program, scratch, docks):
    with Processes() as processes:
        env = desktop.start(processes, scratch)
        if docks:
            wait_for_dock()
        alert = processes.start(["/usr/bin/python3", GTK_ALERT, TEXT, TITLES[0]], env=env,
                                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        window, _ = wait_for_window(alert, "GTK's alert")
        check_focused(window, "GTK's alert")
        frame = wait_until_steady("GTK's alert's frame", lambda: frame_of(window)[0],
                                  lambda frame: True, SETTLE)
        x, y, width, height = frame
        centre = (x + width / 2, y + height / 2)
        run_tool("xdotool", "key", "Return")
        expect_equal("GTK's alert's status", alert.wait(timeout=START_TIMEOUT), 0)
        process, stderr = start_box(processes, program, TITLES[0], scratch, env)
        box, _ = wait_for_window(process, "tellbox")
        check_focused(box, TITLES[0])
        wait_until_steady(f"the box's frame centred where GTK's alert's {frame} is",
                          lambda: frame_of(box)[0], lambda found: centred_on(found, centre),
                          SETTLE)
        area = dock_work_area()
        if not is_inside(frame_of(box)[0], area):
            fail(f"the frame {frame_of(box)[0]} is not inside the work area {tuple(area)}")
        expect_equal("the box floats", i3_floats(box), True)
        run_tool("xdotool", "key", "Return")
        expect_quiet_ok(process, stderr, f"{name}: the box stayed open")


# ---- KWin's focus stealing prevention ---------------------------------------------

KWIN_HIGH = "[Windows]\nFocusStealingPreventionLevel=3\n"
# The rule README suggests: no focus stealing prevention for tellbox's windows.
KWIN_TELLBOX_RULE = """[General]
count=1
rules=1

[1]
Description=tellbox in front
wmclass=tellbox
wmclassmatch=1
fsplevel=0
fsplevelrule=2
"""


def with_home_files(start, files):
    """start, with these files (name: text) in the run's home (its XDG_CONFIG_HOME) first."""
    def start_with_files(processes, scratch):
        home = os.path.join(scratch, "home")
        os.makedirs(home, exist_ok=True)
        for name, text in files.items():
            with open(os.path.join(home, name), "w") as file:
                file.write(text)
        return start(processes, scratch)
    return start_with_files


def box_behind_at_high(name, desktop, program, request_close, scratch):
    """At High, KWin opens the box unfocused behind the window that has the focus, and
    marks it as demanding attention (as README says); it is answered through the
    window manager, as from its taskbar entry."""
    with Processes() as processes:
        env = desktop.start(processes, scratch)
        before = numbers(root_property("_NET_ACTIVE_WINDOW"))[:1]
        process, stderr = start_box(processes, program, TITLES[0], scratch, env)
        window, _ = wait_for_window(process, "tellbox")
        wait_for("the box to demand attention", lambda: "_NET_WM_STATE_DEMANDS_ATTENTION" in (
            window_property(window, "_NET_WM_STATE") or ""))
        expect_equal("the window with the focus", numbers(root_property("_NET_ACTIVE_WINDOW"))[:1],
                     before)
        answer_x11(1, window, request_close)
        expect_quiet_ok(process, stderr, f"{name}: the box stayed open")


def box_in_front(name, desktop, program, request_close, scratch):
    """The box focused, in front, answered with Enter."""
    with Processes() as processes:
        env = desktop.start(processes, scratch)
        process, stderr = start_box(processes, program, TITLES[0], scratch, env)
        window, _ = wait_for_window(process, "tellbox")
        check_focused(window, TITLES[0])
        answer_x11(0, window, request_close)
        expect_quiet_ok(process, stderr, f"{name}: the box stayed open")


def is_inside(frame, area):
    x, y, width, height = frame
    return (x >= area[0] and y >= area[1] and x + width <= area[0] + area[2]
            and y + height <= area[1] + area[3])


# ---- Wayland compositors ----------------------------------------------------------

def private_directory(path, owner=None):
    os.mkdir(path, 0o700)
    if owner is not None:
        os.chown(path, owner.pw_uid, owner.pw_gid)
    return path


def wait_for_socket(what, path_pattern, server, log_path):
    """The first path matching path_pattern that takes connections; fails should the
    server end first."""
    def ready():
        if server.poll() is not None:
            with open(log_path, "rb") as output:
                fail(f"{what} ended with {server.returncode}: "
                     f"{output.read().decode(errors='replace')[-2000:]}")
        found = [path for path in glob.glob(path_pattern)
                 if not path.endswith(".lock") and accepts_connections(path)]
        return found[0] if found else None
    return wait_for(f"{what}'s socket", ready, 2 * START_TIMEOUT)


WESTON_CONFIG = """[core]
idle-time=0
[shell]
background-color=0xff000000
panel-position=none
animation=none
close-animation=none
startup-animation=none
focus-animation=none
"""
WESTON_SOCKET = "tellbox-weston"
OUTSIDE_STRIP = 32  # the Xvfb's rows below Weston's window of 1024x768
WESTON_CORNER = ("1023", "767")


def start_weston_window(processes, scratch, width, height, config_text):
    """Weston in a window on an Xvfb of its own, a strip taller, whose keyboard and
    pointer it takes and whose screen shows Weston's, as config_text sets it up. Returns
    the environment for programs on Weston, and the Xvfb's display."""
    runtime = private_directory(os.path.join(scratch, "runtime"))
    x_env = start_x_desktop(processes, runtime, width, height + OUTSIDE_STRIP, bus=False)
    use_desktop(x_env)
    config = os.path.join(scratch, "weston.ini")
    with open(config, "w") as file:
        file.write(config_text)
    log_path = os.path.join(scratch, "weston.log")
    with open(log_path, "wb") as log:
        weston = processes.start(
            ["weston", "--backend=x11-backend.so", "--use-pixman", f"--socket={WESTON_SOCKET}",
             f"--config={config}", f"--width={width}", f"--height={height}"],
            env=x_env, stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT)
    wait_for_socket("weston", os.path.join(runtime, WESTON_SOCKET), weston, log_path)
    processes.watch(weston, "weston", log_path)
    # The pointer into Weston's window from outside it, as Weston follows it only once it
    # has entered, to a corner out of the way; there the window has the keyboard too.
    run_tool("xdotool", "mousemove", "10", str(height + OUTSIDE_STRIP // 2), "sleep",
             POINTER_SETTLE, "mousemove", str(width - 1), str(height - 1))
    env = test_environment(XDG_RUNTIME_DIR=runtime, WAYLAND_DISPLAY=WESTON_SOCKET,
                           HOME=private_directory(os.path.join(scratch, "home")))
    env["DBUS_SESSION_BUS_ADDRESS"] = start_session_bus(processes, env)
    # Here: the bus, for reading the box, and the Xvfb, for xdotool and import.
    use_desktop({**env, "DISPLAY": x_env["DISPLAY"]})
    return env, x_env["DISPLAY"]


def start_nested_weston(processes, scratch):
    """Weston, 1024x768, black, no panel, no animations, in a window on an Xvfb (above)."""
    return start_weston_window(processes, scratch, 1024, 768, WESTON_CONFIG)[0]


CSD_TITLE_BAR = 37  # GTK's own title bar's height
CSD_CLOSE_BUTTON = (18, 17)  # from the title bar's right end and its top
POINTER_SETTLE = "0.2"  # seconds between moving the pointer and clicking




def check_active(pid):
    wait_until_active(Accessible(pid))


def weston_box_area(shot):
    """The box's place on Weston's screen, from a screenshot, once two screenshots in a
    row agree (it is drawn, and drawn where it stays); the last screenshot is at shot."""
    def area():
        run_tool("import", "-window", "root", shot)
        try:
            return lit_area(shot)
        except AssertionError:
            return None
    return wait_until_steady("the box drawn on Weston's screen", area,
                             lambda found: found is not None)


def box_on_weston(name, desktop, program, request_close, scratch):
    with Processes() as processes:
        env = desktop.start(processes, scratch)
        for index, title in enumerate(TITLES):
            process, stderr = start_box(processes, program, title, scratch, env)
            check_active(process.pid)
            shot = os.path.join(scratch, "screen.png")
            x, y, width, height = weston_box_area(shot)
            if x <= 0 or y <= 0 or x + width >= 1024 or y + height >= 768:
                fail(f"the box ({x}, {y}, {width}, {height}) is not inside the screen")

            def shoot(path):
                run_tool("import", "-window", "root", shot)
                run_tool("convert", shot, "-crop", f"{width}x{CSD_TITLE_BAR}+{x}+{y}",
                         "+repage", path)
                return path
            read_title_until_whole(title, shoot, scratch)
            if index % 2 == 0:
                run_tool("xdotool", "key", "Return")
            else:
                right, down = CSD_CLOSE_BUTTON
                run_tool("xdotool", "mousemove", str(x + width - right), str(y + down),
                         "sleep", POINTER_SETTLE, "click", "1", "mousemove", *WESTON_CORNER)
            expect_quiet_ok(process, stderr, f"{name}: the box of {title.strip()!r} stayed open")
        check_width_capped(processes, program, scratch, env)


def check_width_capped(processes, program, scratch, env):
    process, stderr = start_box(processes, program, TOO_LONG_TITLE, scratch, env)
    check_active(process.pid)
    width = weston_box_area(os.path.join(scratch, "screen.png"))[2]
    if width > WIDEST_BOX:
        fail(f"the box of a {len(TOO_LONG_TITLE)}-character title is {width} px wide, "
             f"more than {WIDEST_BOX}")
    run_tool("xdotool", "key", "Return")
    expect_quiet_ok(process, stderr, "the box of the too long title stayed open")


def start_seatless_weston(processes, scratch):
    runtime = private_directory(os.path.join(scratch, "runtime"))
    env = start_wayland_desktop(processes, runtime, os.path.join(scratch, "weston.log"))
    use_desktop(env)
    return env


def box_without_seat(name, desktop, program, request_close, scratch):
    # A headless Weston has no seat: no keys, no pointer, nothing focused. The box still
    # shows, says nothing on stderr, and answers its OK button's accessible action.
    with Processes() as processes:
        env = desktop.start(processes, scratch)
        process, stderr = start_box(processes, program, TITLES[0], scratch, env)
        box = Accessible(process.pid)
        ok = [button for button in box.with_role("PUSH_BUTTON") if button.get_name() == "OK"]
        expect_equal("OK buttons", len(ok), 1)
        box.activate(ok[0], "click")
        expect_quiet_ok(process, stderr, f"{name}: the box stayed open")


SWAY_CONFIG = """# The box alone on sway: one headless output of 1024x768, no bar.
output HEADLESS-1 resolution 1024x768
font pango:DejaVu Sans 10
focus_follows_mouse no
"""
UNPRIVILEGED = "nobody"  # who runs sway when the tests run as root, as sway refuses root
KEY_DELAY_MS = "300"  # for a new virtual keyboard's keymap to reach the box, else its key is lost


def start_sway(processes, scratch):
    """A headless sway drawn in memory (pixman); as root, it runs as UNPRIVILEGED, in
    directories of that user's."""
    return start_sway_with(processes, scratch, SWAY_CONFIG)


def start_sway_with(processes, scratch, sway_config, extra_env=None):
    """start_sway's sway, with that configuration and more of the environment."""
    owner = pwd.getpwnam(UNPRIVILEGED) if os.geteuid() == 0 else None
    os.chmod(scratch, 0o711)  # the user may reach the directories below
    runtime = private_directory(os.path.join(scratch, "runtime"), owner)
    home = private_directory(os.path.join(scratch, "home"), owner)
    config = os.path.join(scratch, "sway.conf")
    with open(config, "w") as file:
        file.write(sway_config)
    os.chmod(config, 0o644)
    env = test_environment(XDG_RUNTIME_DIR=runtime, HOME=home, WLR_BACKENDS="headless",
                           WLR_RENDERER="pixman", WLR_LIBINPUT_NO_DEVICES="1", **(extra_env or {}))
    as_user = [] if owner is None else ["setpriv", f"--reuid={owner.pw_uid}",
                                        f"--regid={owner.pw_gid}", "--clear-groups"]
    log_path = os.path.join(scratch, "sway.log")
    with open(log_path, "wb") as log:
        sway = processes.start([*as_user, "sway", "-c", config], env=env,
                               stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT)
    socket = wait_for_socket("sway", os.path.join(runtime, "wayland-*"), sway, log_path)
    env["WAYLAND_DISPLAY"] = os.path.basename(socket)
    env["SWAYSOCK"] = wait_for_socket("sway", os.path.join(runtime, "sway-ipc.*.sock"), sway,
                                      log_path)
    processes.watch(sway, "sway", log_path)
    env["DBUS_SESSION_BUS_ADDRESS"] = start_session_bus(processes, env)
    use_desktop(env)
    return env


def sway_node(pid):
    """The tree's node of the process's window, with whether it floats, or None."""
    tree = json.loads(run_tool("swaymsg", "-t", "get_tree"))

    def find(node, floating):
        if node.get("pid") == pid:
            return node, floating
        for child in node.get("nodes", []):
            found = find(child, floating)
            if found:
                return found
        for child in node.get("floating_nodes", []):
            found = find(child, True)
            if found:
                return found
        return None
    return find(tree, False)


def wait_for_sway_box(pid):
    """The box's node and whether it floats, once it has the focus and its title bar."""
    def placed():
        found = sway_node(pid)
        if found and found[0]["focused"] and found[0]["deco_rect"]["width"] > 0 and \
                found[0]["deco_rect"]["height"] > 0:
            return found
        return None
    return wait_for("the box focused, with its title bar, in sway's tree", placed)


def box_on_sway(name, desktop, program, request_close, scratch):
    with Processes() as processes:
        env = desktop.start(processes, scratch)
        for index, title in enumerate(TITLES):
            process, stderr = start_box(processes, program, title, scratch, env)
            node, floating = wait_for_sway_box(process.pid)
            expect_equal("the box floats", floating, True)
            rect, deco = node["rect"], node["deco_rect"]
            if rect["x"] < 0 or deco["y"] < 0 or rect["x"] + rect["width"] > 1024 or \
                    rect["y"] + rect["height"] > 768:
                fail(f"the box {rect} with its title bar {deco} is not inside the screen")
            def shoot(path):
                run_tool("grim", "-g",
                         f"{deco['x']},{deco['y']} {deco['width']}x{deco['height']}", path)
                return path
            read_title_until_whole(title, shoot, scratch)
            if index % 2 == 0:
                run_tool("wtype", "-s", KEY_DELAY_MS, "-k", "Return")
            else:  # what a close button does: the compositor asks the window to close
                run_tool("swaymsg", f"[pid={process.pid}] kill")
            expect_quiet_ok(process, stderr, f"{name}: the box of {title.strip()!r} stayed open")


SWAY_1366_CONFIG = SWAY_CONFIG.replace("1024x768", "1366x768")
SHRINKING_TEXT = " ".join(f"word{i:03d}" for i in range(600))  # taller than 800x600 allows


def start_sway_1366(processes, scratch):
    return start_sway_with(processes, scratch, SWAY_1366_CONFIG)


def scroll_bars_showing(box):
    """The box's scroll bars in sight, as "horizontal" and "vertical"."""
    states = box.atspi.StateType
    return sorted("horizontal" if bar.get_state_set().contains(states.HORIZONTAL)
                  else "vertical" for bar in box.with_role("SCROLL_BAR")
                  if bar.get_state_set().contains(states.SHOWING))


def box_on_shrinking_sway(name, desktop, program, request_close, scratch):
    """A long paragraph's box on sway's output of 1366x768, which becomes 800x600 while the
    box is shown: the box is planned again to fit it, and its text, wrapped at the new
    width, scrolls down with a bar and not across; then at scale 2 the box is placed
    again inside the output."""
    with Processes() as processes:
        env = desktop.start(processes, scratch)
        process, stderr = start_box(processes, program, " Long", scratch, env,
                                    text=SHRINKING_TEXT)
        wait_for_sway_box(process.pid)
        box = Accessible(process.pid)
        expect_equal("scroll bars on 1366x768", scroll_bars_showing(box), ["vertical"])
        run_tool("swaymsg", "output HEADLESS-1 resolution 800x600")

        def planned_again():
            rect = sway_node(process.pid)[0]["rect"]
            return rect if rect["width"] <= 800 and rect["height"] <= 600 else None
        rect = wait_for("the box planned again to fit 800x600", planned_again)
        print(f"{name}: the box on 800x600: {rect}", file=sys.stderr)
        wait_for("the text scrolling down only, with its bar",
                 lambda: scroll_bars_showing(box) == ["vertical"], SETTLE_TIMEOUT)
        # At scale 2 (400x300 of the box's pixels) the box, planned again, would reach
        # past the output's right edge from where it is: it is placed again, and keeps
        # the keyboard.
        run_tool("swaymsg", "output HEADLESS-1 scale 2")

        def inside_again():
            found = sway_node(process.pid)
            if not found or not found[0]["focused"]:
                return None
            rect, deco = found[0]["rect"], found[0]["deco_rect"]
            inside = rect["x"] >= 0 and rect["y"] - deco["height"] >= 0 and \
                rect["x"] + rect["width"] <= 400 and rect["y"] + rect["height"] <= 300
            return rect if inside else None
        rect = wait_for("the box placed again inside 400x300, focused", inside_again,
                        SETTLE_TIMEOUT)
        print(f"{name}: the box at scale 2: {rect}", file=sys.stderr)
        run_tool("wtype", "-s", KEY_DELAY_MS, "-k", "Return")
        expect_quiet_ok(process, stderr, f"{name}: the box stayed open")


MUTTER_SOCKET = "tellbox-mutter"
REMOTE_DESKTOP = "org.gnome.Mutter.RemoteDesktop"
KEYSYMS = {"Shift_L": 0xffe1, "Return": 0xff0d, "Alt_L": 0xffe9, "F4": 0xffc1}


def start_headless_mutter(processes, scratch):
    """mutter as a headless Wayland compositor with one virtual monitor, on a session bus
    of its own (it needs one, and takes keys over it)."""
    runtime = private_directory(os.path.join(scratch, "runtime"))
    env = test_environment(XDG_RUNTIME_DIR=runtime,
                           HOME=private_directory(os.path.join(scratch, "home")))
    env["DBUS_SESSION_BUS_ADDRESS"] = start_session_bus(processes, env)
    use_desktop(env)
    log_path = os.path.join(scratch, "mutter.log")
    with open(log_path, "wb") as log:
        mutter = processes.start(
            ["mutter", "--headless", "--virtual-monitor", "1024x768", "--wayland", "--no-x11",
             "--wayland-display", MUTTER_SOCKET],
            env=env, stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT)
    wait_for_socket("mutter", os.path.join(runtime, MUTTER_SOCKET), mutter, log_path)
    processes.watch(mutter, "mutter", log_path)
    env["WAYLAND_DISPLAY"] = MUTTER_SOCKET
    return env


class MutterKeyboard:
    """Keys into mutter through its remote desktop interface, over a session of this
    connection's (a session ends with the connection that made it)."""

    def __init__(self, address):
        from gi.repository import Gio, GLib

        self.variant = GLib.Variant
        self.bus = Gio.DBusConnection.new_for_address_sync(
            address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
            | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)
        wait_for("mutter's remote desktop interface", lambda: self.call(
            "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
            "NameHasOwner", ("(s)", (REMOTE_DESKTOP,)))[0])
        path = "/org/gnome/Mutter/RemoteDesktop"
        self.session = self.call(REMOTE_DESKTOP, path, REMOTE_DESKTOP, "CreateSession")[0]
        self.session_call("Start")
        self.press("Shift_L")  # mutter drops a session's first key

    def call(self, name, path, interface, method, args=None):
        parameters = self.variant(*args) if args else None
        return self.bus.call_sync(name, path, interface, method, parameters, None, 0, -1,
                                  None).unpack()

    def session_call(self, method, args=None):
        return self.call(REMOTE_DESKTOP, self.session, f"{REMOTE_DESKTOP}.Session", method, args)

    def key(self, name, down):
        self.session_call("NotifyKeyboardKeysym", ("(ub)", (KEYSYMS[name], down)))

    def press(self, *names):
        """The keys down in turn, then up in reverse: a chord."""
        for name in names:
            self.key(name, True)
        for name in reversed(names):
            self.key(name, False)


def box_on_headless_mutter(name, desktop, program, request_close, scratch):
    # Without gnome-shell nothing tells where mutter put the window or shows its screen
    # (its screen casts need PipeWire): this row checks the focus and the answers; the
    # title bar is GTK's own, as on Weston, where it is read back.
    with Processes() as processes:
        env = desktop.start(processes, scratch)
        keyboard = MutterKeyboard(env["DBUS_SESSION_BUS_ADDRESS"])
        for index, title in enumerate(TITLES):
            process, stderr = start_box(processes, program, title, scratch, env)
            check_active(process.pid)
            if index % 2 == 0:
                keyboard.press("Return")
            else:  # mutter's close binding: what its close button does
                keyboard.press("Alt_L", "F4")
            expect_quiet_ok(process, stderr, f"{name}: the box of {title.strip()!r} stayed open")


# ---- Wayland as its users see it: the screen read back ------------------------------
# Each of these desktops shows its screen (on an Xvfb, or sway's in memory), panels and
# all. Every box of SCREEN_BOXES must lie inside one monitor, below its panel, OK in
# sight (read back), a text cut by the bound with a scroll bar showing, its title whole
# in the title bar (read back, in Japanese and Chinese too), and end with status 0 and
# nothing on stderr when Enter answers it.

class ScreenBox(NamedTuple):
    name: str
    words: tuple  # the command line's words
    title: str = None  # read back whole from the title bar; None: not read
    scrolls: bool = False  # a scroll bar must show
    language: str = None  # not English: the title is held against zenity's, not read
    whole_title: str = None  # the accessible name, where it is not title


def paragraph(count):
    """count words of prose, in one line."""
    words = ("the", "backup", "of", "every", "folder", "finished", "without", "errors",
             "and", "all", "files", "were", "copied", "to", "drive")
    return " ".join(words[number % len(words)] for number in range(count))


HUGE_TITLE_WORDS = ("short text, W", *["W" * 99999] * 3)  # a title of 300 KB
SCREEN_BOXES = (
    ScreenBox("short", (f"{TEXT}, Disk monitor",), " Disk monitor"),
    ScreenBox("40 lines", ("\\n".join(numbered_lines(40)) + ", Forty lines",), " Forty lines",
              scrolls=True),
    ScreenBox("200 lines", ("\\n".join(numbered_lines(200)) + ", Two hundred lines",),
              " Two hundred lines", scrolls=True),
    ScreenBox("600 words", (paragraph(600) + ", A paragraph",), " A paragraph"),
    ScreenBox("usage", (), " " + usage.CAPTION),
    ScreenBox("300 KB title", HUGE_TITLE_WORDS,
              whole_title=" ".join(HUGE_TITLE_WORDS).partition(",")[2]),
    # Tesseract reads a row of W as anything but that: held against zenity's too.
    ScreenBox("wide letters", ("short text, WWWWWWWWWWWWWWWW",), " WWWWWWWWWWWWWWWW",
              language="W"),
    ScreenBox("Japanese", ("short text, 日本語のタイトル",), " 日本語のタイトル", language="jpn"),
    ScreenBox("Chinese", ("short text, 磁盘空间不足",), " 磁盘空间不足", language="chi_sim"),
)


class Monitor(NamedTuple):
    area: tuple  # x, y, width, height on the screenshot, below the panels
    scale: int = 1


class Screen(NamedTuple):
    monitors: tuple  # of Monitor, where the box may open
    shoot: Callable  # (path): the whole screen as a PNG
    find_box: Callable  # (pid, shot): the box's frame and its title bar, or None
    enter: Callable  # (): Enter, as a keyboard gives it
    ready: Callable = check_active  # (pid): until the window has the focus


class ScreenEnv(dict):
    """A desktop's environment for programs on it, with its Screen."""
    screen = None


SCREEN_ENVS = {}  # the environment for programs on each screen


def on_screen(env, screen):
    env = ScreenEnv(env)
    env.screen = screen
    SCREEN_ENVS[id(screen)] = env
    return env


def screen_env(screen):
    return SCREEN_ENVS[id(screen)]


def x_screenshot(display, crop=()):
    def shoot(path):
        run_tool("import", "-display", display, "-window", "root", *crop, path)
    return shoot


def xdotool_enter(display):
    return lambda: run_tool("xdotool", "key", "Return", env={**os.environ, "DISPLAY": display})


def light_area(shot):
    """The largest light patch on a dark, blue or olive screen (mutter's backgrounds are
    lighter than Weston's black)."""
    return lit_area(shot, "60%")


def own_title_bar_box(title_bar):
    """The box as GTK draws it, title bar and all: the largest light patch (on a dark or
    blue screen), its top title_bar pixels (at scale 1) its title bar."""
    def find(pid, shot):
        x, y, width, height = light_area(shot)
        return (x, y, width, height), (x, y, width, title_bar)
    return find


def settled_box(screen, pid, scratch):
    """The box's frame and title bar once two screenshots in a row show it the same: it
    is drawn, at its final size; and the screenshot."""
    shots = [os.path.join(scratch, "screen-a.png"), os.path.join(scratch, "screen-b.png")]
    last = [None]

    def steady():
        shot = shots[0]
        shots.reverse()
        screen.shoot(shot)
        try:
            found = screen.find_box(pid, shot)
        except AssertionError:
            found = None
        steady_now = found is not None and found == last[0]
        last[0] = found
        return (found, shot) if steady_now else None
    return wait_for("the box drawn, at its final size", steady)


def monitor_of(screen, frame):
    x, y, width, height = frame
    for monitor in screen.monitors:
        ax, ay, aw, ah = monitor.area
        if x >= ax and y >= ay and x + width <= ax + aw and y + height <= ay + ah:
            return monitor
    fail(f"the box {frame} is not inside a monitor, below its panels: "
         f"{[monitor.area for monitor in screen.monitors]}")


def normalized(text):
    """Letters and digits only, any script's, in lower case."""
    return re.sub(r"[\W_]+", "", text.lower())


def reads_whole(expected, reading):
    """The reading shows the expected text (a long one with a letter misread or added at
    most: tesseract reads Breeze's "comma-title" as "commae-title") up to its last
    letter: a text cut at its end loses several."""
    want, got = normalized(expected), normalized(reading)
    if want in got:
        return True
    if len(want) < 10:  # a short one exactly
        return False
    matcher = difflib.SequenceMatcher(None, want, got, autojunk=False)
    matched = sum(block.size for block in matcher.get_matching_blocks())
    last = [block for block in matcher.get_matching_blocks() if block.size > 0]
    return bool(last) and matched >= len(want) - 1 and \
        last[-1].a + last[-1].size >= len(want) - 1 and len(got) <= len(want) + 8


def readings_of(shot, area, scratch, expected, language, scale):
    """What tesseract reads, in language, in the area of the shot, grey, enlarged, plain
    and negated: every reading up to the first that shows expected whole."""
    x, y, width, height = area
    crop = os.path.join(scratch, "crop.png")
    run_tool("convert", shot, "-crop", f"{width}x{height}+{x}+{y}", "+repage", crop)
    enlarging = f"{400 // scale}%"  # text of a box at scale 2 is twice as large already
    readings = []
    for name, grey in GREY_CROPS:
        for negate in ([], ["-negate"]):
            prepared = os.path.join(scratch, f"read-{name}{'-negated' if negate else ''}.png")
            run_tool("convert", crop, *grey, "-resize", enlarging, *negate, prepared)
            result = subprocess.run(["tesseract", prepared, "stdout", "-l", language,
                                     "--psm", "7"], capture_output=True, timeout=OCR_TIMEOUT,
                                    env={**os.environ, "OMP_THREAD_LIMIT": "1"})
            readings.append(result.stdout.decode(errors="replace").strip())
            if reads_whole(expected, readings[-1]):
                return readings
    return readings


def check_read(what, shot, area, scratch, expected, scale, language="eng"):
    readings = readings_of(shot, area, scratch, expected, language, scale)
    if not any(reads_whole(expected, reading) for reading in readings):
        fail(f"{what} does not show {expected.strip()!r} whole; read {readings}")


OK_ROW = 56  # the bottom of the box, at scale 1: OK in its border
CAPPED_SLACK = 8  # px at scale 1: a box this near its widest may have its title cut


def check_scroll_bar_showing(pid):
    box = Accessible(pid)
    showing = [bar for bar in box.with_role("SCROLL_BAR")
               if bar.get_state_set().contains(box.atspi.StateType.SHOWING)]
    if not showing:
        fail("the text scrolls with no scroll bar in sight")


def check_screen_box(case, screen, process, scratch):
    (frame, bar), shot = settled_box(screen, process.pid, scratch)
    monitor = monitor_of(screen, frame)
    x, y, width, height = frame
    print(f"{case.name}: the box {frame}, its title bar {bar}", file=sys.stderr)
    row = OK_ROW * monitor.scale
    edge = 4 * monitor.scale  # a frame's border, left out
    check_read(f"the box of {case.name}, at its bottom right,", shot,
               (x + width // 2, y + height - row, width - width // 2 - edge, row - edge),
               scratch, "OK", monitor.scale)
    if case.scrolls:
        check_scroll_bar_showing(process.pid)
    # A title widens the box to three quarters of the monitor at most (a text may widen
    # it more, on a small one); with a frame's borders.
    widest = monitor.area[2] * 3 // 4 + CAPPED_SLACK * monitor.scale
    if case.whole_title is not None and width > widest:
        fail(f"the box of {case.name} is {width} px wide, more than {widest}")
    if width >= widest - 2 * CAPPED_SLACK * monitor.scale:
        pass  # as wide as a box may be: a title wider is cut at its end
    elif case.title is not None and case.language is None:
        check_read(f"the title bar of {case.name}", shot, bar, scratch, case.title,
                   monitor.scale)
    elif case.title is not None:
        ink, zenity = title_ink(shot, bar, monitor.scale, scratch), ZENITY_TITLES[case.title]
        print(f"{case.name}: its title {ink} px wide, zenity's {zenity} px", file=sys.stderr)
        if ink + TITLE_INK_SLACK < zenity:
            fail(f"the title bar of {case.name} shows its title {ink} px wide, zenity's "
                 f"{zenity} px: cut")
    if case.whole_title is not None:  # told as announced: its leading part, and that it goes on
        expect_told("accessible name", Accessible(process.pid).window.get_name(),
                    case.whole_title, TITLE_GOES_ON)


TITLE_INK_SLACK = 3  # px: the same title drawn in the same font, at another place
CLOSE_BUTTON_ROOM = 48  # at a title bar's right end, at scale 1
ZENITY_TITLES = {}  # zenity's title's width, by title: once a run


def title_ink(shot, bar, scale, scratch):
    """How wide the title's dark letters are in the title bar (bar: x, y, width, height),
    its close button's end left out."""
    x, y, width, height = bar
    edge = 2 * scale
    crop = os.path.join(scratch, "ink.png")
    run_tool("convert", shot, "-crop",
             f"{width - CLOSE_BUTTON_ROOM * scale - edge}x{height - 2 * edge}+{x + edge}+{y + edge}",
             "+repage", "-colorspace", "Gray", "-threshold", "50%", "-negate", crop)
    trimmed = run_tool("convert", crop, "-trim", "-format", "%w %@", "info:").decode()
    found = re.match(r"(\d+) (\d+)x", trimmed)
    return int(found.group(2)) if found and found.group(2) != "0" else 0


def no_light_area(screen, scratch):
    shot = os.path.join(scratch, "screen-gone.png")
    screen.shoot(shot)
    try:
        _, _, width, height = light_area(shot)
        return width * height < 100 * 50
    except AssertionError:
        return True


def measure_zenity_title(title, screen, scratch):
    """The width of title's letters in the title bar of zenity's information box, on the
    same desktop, into ZENITY_TITLES."""
    if title in ZENITY_TITLES:
        return
    with Processes() as processes:
        zenity = processes.start(["zenity", "--info", "--text", "short text", "--title", title],
                                 env=screen_env(screen), stdin=subprocess.DEVNULL,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        screen.ready(zenity.pid)
        (frame, bar), shot = settled_box(screen, zenity.pid, scratch)
        ZENITY_TITLES[title] = title_ink(shot, bar, monitor_of(screen, frame).scale, scratch)
        shutil.copy(shot, os.path.join(scratch, "zenity.png"))
        # Ended with the block, and gone from the screen before the box opens.
    wait_for("zenity's box gone", lambda: no_light_area(screen, scratch))
    if ZENITY_TITLES[title] == 0:
        fail(f"zenity's title bar shows no title {title.strip()!r}")


def boxes_on_screen(name, desktop, program, request_close, scratch, names=None):
    with Processes() as processes:
        env = desktop.start(processes, scratch)
        screen = env.screen
        for case in SCREEN_BOXES:
            if names is not None and case.name not in names:
                continue
            if case.language is not None:
                measure_zenity_title(case.title, screen, scratch)
            stderr = open(os.path.join(scratch, "tellbox.err"), "w+b")
            process = processes.start([program, *case.words], env=env,
                                      stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                      stderr=stderr)
            screen.ready(process.pid)
            try:
                check_screen_box(case, screen, process, scratch)
            except AssertionError:
                keep = os.environ.get("TELLBOX_KEEP_FAILED")  # a folder for the screenshots
                if keep:
                    for shot in glob.glob(os.path.join(scratch, "*.png")):
                        shutil.copy(shot, keep)
                raise
            screen.enter()
            expect_quiet_ok(process, stderr, f"{name}: the box of {case.name} stayed open")


# GNOME Shell, nested in an Xvfb: its own Wayland session, with its top bar.
GNOME_SOCKET = "tellbox-gnome"
GNOME_TOP_BAR = 32  # GNOME Shell 43's top bar at 1024x768
SYSTEM_BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path={path}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_type="method_call"/>
    <allow send_type="signal"/>
    <allow send_type="method_return"/>
    <allow send_type="error"/>
    <allow receive_type="method_call"/>
    <allow receive_type="signal"/>
    <allow receive_type="method_return"/>
    <allow receive_type="error"/>
  </policy>
</busconfig>
"""
GNOME_SETTINGS = (("org.gnome.desktop.interface", "enable-animations", "false"),
                  ("org.gnome.desktop.notifications", "show-banners", "false"),
                  ("org.gnome.desktop.screensaver", "lock-enabled", "false"),
                  ("org.gnome.desktop.lockdown", "disable-lock-screen", "true"))
# Dark grey in the overview, the background on the desktop: below the workspaces, beside
# the dash, in a left-to-right shell and a right-to-left one alike (at the screen's side
# the overview shows a neighbouring workspace: the left one in Arabic and Hebrew).
OVERVIEW_CORNER = (100, 670)
DESKTOP_SPOT = ("512", "600")  # where a click leaves the overview
LEAVE_OVERVIEW_ATTEMPTS = 3


def start_system_bus_with_logind(processes, scratch, env):
    """A system bus of the run's own, with logind mocked on it; its address."""
    config = os.path.join(scratch, "system-bus.conf")
    with open(config, "w") as file:
        file.write(SYSTEM_BUS_CONFIG.format(path=os.path.join(scratch, "system_bus_socket")))
    address = processes.start_reporting(
        ["dbus-daemon", "--config-file", config, "--nofork", "--print-address={fd}"],
        "the system bus", env=env)
    env = {**env, "DBUS_SYSTEM_BUS_ADDRESS": address}
    processes.start([sys.executable, "-m", "dbusmock", "--system", "--template", "logind"],
                    env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                    stderr=subprocess.DEVNULL)

    def logind_on_bus():
        found = subprocess.run(["dbus-send", "--system", "--print-reply",
                                "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                                "org.freedesktop.DBus.NameHasOwner",
                                "string:org.freedesktop.login1"],
                               capture_output=True, env=env, timeout=START_TIMEOUT)
        return b"boolean true" in found.stdout
    wait_for("logind on the system bus", logind_on_bus)
    return address


def pixel(shot, x, y):
    text = run_tool("convert", shot, "-crop", f"1x1+{x}+{y}", "-depth", "8", "txt:-").decode()
    return tuple(int(value) for value in re.search(r"\((\d+),(\d+),(\d+)", text).groups())


def start_gnome_shell(processes, scratch, settings=(), dock=0):
    """gnome-shell --nested --wayland in an Xvfb of 1024x768, out of its overview; with
    settings (schema, key, value) of its own too, and a dock of that height at the
    bottom, once it is drawn."""
    runtime = private_directory(os.path.join(scratch, "runtime"))
    home = private_directory(os.path.join(scratch, "home"))
    x_env = start_x_desktop(processes, runtime, 1024, 768, HOME=home, XDG_CONFIG_HOME=home)
    x_env.pop("GDK_BACKEND")
    x_env["DBUS_SYSTEM_BUS_ADDRESS"] = start_system_bus_with_logind(processes, scratch, x_env)
    # No banners over the box: a nested shell without GDM says that it cannot lock the
    # screen; and no locking.
    for schema, key, value in GNOME_SETTINGS + settings:
        run_tool("gsettings", "set", schema, key, value, env=x_env)
    log_path = os.path.join(scratch, "gnome-shell.log")
    with open(log_path, "wb") as log:
        shell = processes.start(["gnome-shell", "--nested", "--wayland",
                                 f"--wayland-display={GNOME_SOCKET}"],
                                env={**x_env, "MUTTER_DEBUG_DUMMY_MODE_SPECS": "1024x768"},
                                stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT)
    wait_for_socket("gnome-shell", os.path.join(runtime, GNOME_SOCKET), shell, log_path)
    display = x_env["DISPLAY"]
    shoot = x_screenshot(display)
    use_desktop(x_env)
    shot = os.path.join(scratch, "overview.png")

    def in_overview():  # its top bar drawn, the overview's grey around the workspace
        shoot(shot)
        return pixel(shot, 300, 10) == (0, 0, 0) and pixel(shot, *OVERVIEW_CORNER)[2] < 80
    wait_for("GNOME Shell's overview", in_overview, 2 * START_TIMEOUT)

    def on_desktop():
        shoot(shot)
        return pixel(shot, *OVERVIEW_CORNER)[2] >= 80

    # A click and Escape, then the screen read until the overview has gone; on a busy
    # machine the shell may take a while, and a click sent while it leaves could land
    # on what the overview shows, so they go again only after a bound.
    for attempt in range(LEAVE_OVERVIEW_ATTEMPTS):
        run_tool("xdotool", "mousemove", *DESKTOP_SPOT, "click", "1", "sleep", POINTER_SETTLE,
                 "key", "Escape")
        try:
            wait_for("GNOME Shell's desktop, out of the overview", on_desktop, START_TIMEOUT)
            break
        except AssertionError:
            if attempt == LEAVE_OVERVIEW_ATTEMPTS - 1:
                raise
    run_tool("xdotool", "mousemove", "1023", "767")
    if dock:
        def dock_drawn():  # its dark grey, not the background's blue, below its icons
            shoot(shot)
            return pixel(shot, *DOCK_SPOT)[2] < 80
        wait_for("the dock", dock_drawn)
    env = {key: value for key, value in x_env.items() if key != "DISPLAY"}
    env["WAYLAND_DISPLAY"] = GNOME_SOCKET
    area = (0, GNOME_TOP_BAR, 1024, 768 - GNOME_TOP_BAR - dock)
    return on_screen(env, Screen((Monitor(area),), shoot, own_title_bar_box(CSD_TITLE_BAR),
                                 xdotool_enter(display)))


# Dash-to-Dock (Ubuntu's dock), fixed at the bottom with icons of 64 px: 100 px tall, on
# top of the shell's top bar.
DASH_TO_DOCK = "dash-to-dock@micxgx.gmail.com"
DASH_TO_DOCK_DIR = f"/usr/share/gnome-shell/extensions/{DASH_TO_DOCK}"
DOCK_SCHEMA = "org.gnome.shell.extensions.dash-to-dock"
BOTTOM_DOCK_SETTINGS = (("org.gnome.shell", "enabled-extensions", f"['{DASH_TO_DOCK}']"),
                        (DOCK_SCHEMA, "dock-fixed", "true"),
                        (DOCK_SCHEMA, "dock-position", "'BOTTOM'"),
                        (DOCK_SCHEMA, "dash-max-icon-size", "64"))
BOTTOM_DOCK = 100
DOCK_SPOT = (512, 757)  # in the dock's lower margin, at 1024x768
TALL_SCREEN_BOXES = ("40 lines", "200 lines", "600 words")


def start_gnome_shell_with_bottom_dock(processes, scratch):
    if not os.path.isdir(DASH_TO_DOCK_DIR):
        raise Skipped("Dash-to-Dock is not installed (gnome-shell-extension-dashtodock)")
    return start_gnome_shell(processes, scratch, BOTTOM_DOCK_SETTINGS, BOTTOM_DOCK)


WESTON_PANEL_CONFIG = WESTON_CONFIG.replace("panel-position=none", "panel-position=top")
WESTON_PANEL = 32  # the desktop shell's panel


def nested_weston_with_panel(width, height):
    """Weston with its desktop shell's panel on top, in a window on an Xvfb of its own a
    strip taller (for the pointer to enter it from outside)."""
    def start(processes, scratch):
        env, display = start_weston_window(processes, scratch, width, height,
                                           WESTON_PANEL_CONFIG)
        area = (0, WESTON_PANEL, width, height - WESTON_PANEL)
        return on_screen(env, Screen((Monitor(area),), x_screenshot(display),
                                     own_title_bar_box(CSD_TITLE_BAR), xdotool_enter(display)))
    return start


# mutter nested in an Xvfb, with two monitors side by side: the first at scale 2.
MUTTER_NESTED_SOCKET = "tellbox-mutter-nested"


def start_nested_mutter(processes, scratch):
    runtime = private_directory(os.path.join(scratch, "runtime"))
    home = private_directory(os.path.join(scratch, "home"))
    x_env = start_x_desktop(processes, runtime, 2048, 768, HOME=home, XDG_CONFIG_HOME=home)
    x_env.pop("GDK_BACKEND")
    log_path = os.path.join(scratch, "mutter.log")
    with open(log_path, "wb") as log:
        mutter = processes.start(
            ["mutter", "--nested", "--wayland", "--no-x11",
             f"--wayland-display={MUTTER_NESTED_SOCKET}"],
            env={**x_env, "MUTTER_DEBUG_NUM_DUMMY_MONITORS": "2",
                 "MUTTER_DEBUG_DUMMY_MONITOR_SCALES": "2,1",
                 "MUTTER_DEBUG_DUMMY_MODE_SPECS": "1024x768"},
            stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT)
    wait_for_socket("mutter", os.path.join(runtime, MUTTER_NESTED_SOCKET), mutter, log_path)
    display = x_env["DISPLAY"]
    use_desktop(x_env)
    run_tool("xdotool", "mousemove", "1023", "767")  # the first monitor's corner
    env = {key: value for key, value in x_env.items() if key != "DISPLAY"}
    env["WAYLAND_DISPLAY"] = MUTTER_NESTED_SOCKET
    # mutter opens a new window on the pointer's monitor, the one at scale 2: only that one
    # is taken (reading a box off the whole screen takes twice as long).
    monitors = (Monitor((0, 0, 1024, 768), 2),)
    return on_screen(env, Screen(monitors, x_screenshot(display, ("-crop", "1024x768+0+0")),
                                 scaled_title_bar_box(monitors), xdotool_enter(display)))


def scaled_title_bar_box(monitors):
    """The box as GTK draws it, its title bar as tall as its monitor's scale makes it."""
    def find(pid, shot):
        x, y, width, height = light_area(shot)
        scale = next((monitor.scale for monitor in monitors
                      if monitor.area[0] <= x < monitor.area[0] + monitor.area[2]), 1)
        return (x, y, width, height), (x, y, width, CSD_TITLE_BAR * scale)
    return find


# KWin on Wayland, nested in an Xvfb (its X11 windowed backend: unlike --virtual, its
# screen can be taken), with Breeze's title bar around the box.
KWIN_SOCKET = "tellbox-kwin"
KWIN_TITLE_BAR = 30  # Breeze's


def kwin_wayland(scratch):
    """kwin_wayland, or a copy of it without its file capability (cap_sys_resource)
    where the system does not let this process gain it, and refuses to run it."""
    program = shutil.which("kwin_wayland")
    try:
        subprocess.run([program, "--version"], capture_output=True, timeout=START_TIMEOUT)
        return program
    except PermissionError:
        copy = os.path.join(scratch, "kwin_wayland")
        shutil.copy(program, copy)  # the mode, not the capability
        return copy


def start_nested_kwin(processes, scratch):
    runtime = private_directory(os.path.join(scratch, "runtime"))
    home = private_directory(os.path.join(scratch, "home"))
    x_env = start_x_desktop(processes, runtime, 1024, 768, HOME=home, XDG_CONFIG_HOME=home)
    x_env.pop("GDK_BACKEND")
    log_path = os.path.join(scratch, "kwin.log")
    display = x_env["DISPLAY"]
    with open(log_path, "wb") as log:
        kwin = processes.start(
            [kwin_wayland(scratch), "--x11-display", display, "--width", "1024", "--height",
             "768", "--socket", KWIN_SOCKET, "--no-lockscreen", "--no-global-shortcuts"],
            env=x_env, stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT)
    wait_for_socket("kwin_wayland", os.path.join(runtime, KWIN_SOCKET), kwin, log_path)
    use_desktop(x_env)
    run_tool("xdotool", "mousemove", "1023", "767")
    env = {key: value for key, value in x_env.items() if key != "DISPLAY"}
    env["WAYLAND_DISPLAY"] = KWIN_SOCKET
    return on_screen(env, Screen((Monitor((0, 0, 1024, 768)),), x_screenshot(display),
                                 own_title_bar_box(KWIN_TITLE_BAR), xdotool_enter(display)))


SWAY_TWO_OUTPUTS_CONFIG = """# Two headless outputs of different sizes, the focus on the small one, no bar.
output HEADLESS-1 resolution 1600x1200 position 0 0
output HEADLESS-2 resolution 800x600 position 1600 0
font pango:DejaVu Sans 10
focus_follows_mouse no
"""


def start_sway_two_outputs(processes, scratch):
    env = start_sway_with(processes, scratch, SWAY_TWO_OUTPUTS_CONFIG, {"WLR_HEADLESS_OUTPUTS": "2"})
    wait_for("sway's two outputs", lambda: len(json.loads(
        run_tool("swaymsg", "-t", "get_outputs"))) == 2)
    run_tool("swaymsg", "focus output HEADLESS-2")

    def shoot(path):
        run_tool("grim", path)

    def find(pid, shot):
        found = sway_node(pid)
        if not found or found[0]["deco_rect"]["height"] <= 0:
            return None
        rect, deco = found[0]["rect"], found[0]["deco_rect"]
        if not found[1]:
            fail("the box does not float")
        top = rect["y"] - deco["height"]
        frame = (rect["x"], top, rect["width"], rect["y"] + rect["height"] - top)
        return frame, (rect["x"], top, rect["width"], deco["height"])
    # The focused output, 800x600, only: the box opens there.
    return on_screen(env, Screen((Monitor((1600, 0, 800, 600)),), shoot, find,
                                 lambda: run_tool("wtype", "-s", KEY_DELAY_MS, "-k", "Return"),
                                 wait_for_sway_box))


# The box alone on i3: no bar, no first-start wizard. The first line tells i3 the file is
# in its current format; without it, i3 takes it for an old one, migrates it and adds a
# bar of its own at the bottom (23 pixels), and shows a bar saying so.
I3_CONFIG = """# i3 config file (v4)
# The box alone on i3: no bar, no first-start wizard.
font pango:DejaVu Sans 10
focus_follows_mouse no
"""
I3_BAR_CONFIG = I3_CONFIG.replace("no bar", "its bar at the bottom") + """bar {
    position bottom
}
"""

# i3 as its users have it: without a bar or with one at the top; and with its font (its
# title bars' and its bar's) at 14 pt.
I3_NO_BAR_CONFIG = I3_CONFIG
I3_TOP_BAR_CONFIG = I3_NO_BAR_CONFIG.replace("no bar", "its bar at the top") + """bar {
    position top
}
"""
I3_14_PT_CONFIG = I3_TOP_BAR_CONFIG.replace("DejaVu Sans 10", "DejaVu Sans 14")

KWIN = (["kwin_x11"], {"KWIN_COMPOSE": "N", "QT_QPA_PLATFORM": "xcb"})

# Openbox's title font at so many points, bold (its default is 8 pt), in an rc.xml of the
# run's own.
OPENBOX_TITLE_FONT = """<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <theme>
    <font place="ActiveWindow"><name>sans</name><size>{points}</size><weight>bold</weight></font>
    <font place="InactiveWindow"><name>sans</name><size>{points}</size><weight>bold</weight></font>
  </theme>
</openbox_config>
"""
SHORT_TITLES = TITLES[:3]  # the long one is wider than the box may be in such a font
# Short titles that Openbox at 14 and 18 pt bold cut once (its buttons grow with its font),
# and a Chinese one that it cut in a box far narrower than its cap.
LARGE_FONT_TITLES = (" World", " Hello", " 磁盘空间不足，请删除不用的旧文件")


def short_titles_on_x11(name, desktop, program, request_close, scratch):
    box_on_x11(name, desktop, program, request_close, scratch, SHORT_TITLES)


def large_font_titles_on_x11(name, desktop, program, request_close, scratch):
    languages = run_tool("tesseract", "--list-langs").decode().split()
    if "chi_sim" not in languages:
        raise Skipped("tesseract has no Simplified Chinese (tesseract-ocr-chi-sim)")
    box_on_x11(name, desktop, program, request_close, scratch, LARGE_FONT_TITLES)

# The X11 window managers again on a screen of 320x240 at GDK_SCALE=3 (106x80 of GTK's
# pixels), and i3 with its bar on 640x480; Openbox with a title font of 12, 14 and 18 pt
# bold; KWin with focus stealing prevention at High, and at High with the window rule for
# tellbox that README suggests.
MORE_X11_DESKTOPS = {
    f"{name}_320x240_scale_3": Desktop(needs, window_manager(*start, screen=SMALL_SCREEN),
                                       long_box_inside(scale=3), tiling=tiling)
    for name, needs, start, tiling in (
        ("openbox", ("openbox",), (["openbox"],), False),
        ("xfwm4", ("xfwm4",), (["xfwm4", "--compositor=off"],), False),
        ("icewm", ("icewm",), (["icewm"],), False),
        ("i3", ("i3", "i3-msg"), (["i3", "-c", "{config}"], None, I3_CONFIG), True),
        ("kwin_x11", ("kwin_x11",), KWIN, False),
        ("mutter_x11", ("mutter",), (["mutter", "--x11"],), False),
    )
}
for points, titles_on_x11 in ((12, short_titles_on_x11), (14, large_font_titles_on_x11),
                              (18, large_font_titles_on_x11)):
    MORE_X11_DESKTOPS[f"openbox_title_font_{points}_pt_bold"] = Desktop(
        ("openbox",), window_manager(["openbox", "--config-file", "{config}"],
                                     config=OPENBOX_TITLE_FONT.format(points=points)),
        titles_on_x11)
# Enter held down from before the box, repeated by the X server: before the box opens,
# and repeating already as it starts.
for name, needs, start in (("openbox", ("openbox",), (["openbox"],)),
                           ("mutter_x11", ("mutter",), (["mutter", "--x11"],)),
                           ("i3", ("i3", "i3-msg"), (["i3", "-c", "{config}"], None, I3_CONFIG))):
    for suffix, repeating_first in (("", False), ("_repeating", True)):
        MORE_X11_DESKTOPS[f"{name}_held_enter{suffix}"] = Desktop(
            (*needs, "xclip"), window_manager(*start), held_enter(repeating_first))
# The same with the box's window's events set anew through GDK as it is mapped (a GTK
# module), with GDK's keys through XInput 2 and through core events.
for suffix, core in (("", False), ("_core_events", True)):
    MORE_X11_DESKTOPS[f"openbox_held_enter_events_set_again{suffix}"] = Desktop(
        ("openbox", "xclip", "xev"), window_manager(["openbox"]),
        held_enter(False, lambda: {"GTK_MODULES": SET_EVENTS_MODULE}, core))
MORE_X11_DESKTOPS["xfwm4_composited_gtk_csd"] = Desktop(
    ("xfwm4", "valgrind"), window_manager(["xfwm4", "--compositor=on"]), gtk_csd_on_x11)
MORE_X11_DESKTOPS["kwin_x11_focus_stealing_high"] = Desktop(
    ("kwin_x11",), with_home_files(window_manager(*KWIN), {"kwinrc": KWIN_HIGH}),
    box_behind_at_high)
MORE_X11_DESKTOPS["kwin_x11_focus_stealing_high_tellbox_rule"] = Desktop(
    ("kwin_x11",), with_home_files(window_manager(*KWIN), {"kwinrc": KWIN_HIGH,
                                                           "kwinrulesrc": KWIN_TELLBOX_RULE}),
    box_in_front)
MORE_X11_DESKTOPS["i3_640x480_bar_in_sight"] = Desktop(
    ("i3", "i3-msg", "i3bar"),
    window_manager(["i3", "-c", "{config}"], config=I3_BAR_CONFIG, screen=(640, 480)),
    long_box_inside(docks=True), tiling=True)
# i3 centres the box as it centres GTK's own alert: without a bar, and with its bar at the
# top; at 800x600 with its font at 14 pt, the box of 200 lines whole and centred below the
# bar.
for suffix, config, docks in (("", I3_NO_BAR_CONFIG, False),
                              ("_bar_on_top", I3_TOP_BAR_CONFIG, True)):
    MORE_X11_DESKTOPS[f"i3_centred{suffix}"] = Desktop(
        ("i3", "i3-msg", "i3bar"), window_manager(["i3", "-c", "{config}"], config=config),
        centred_as_gtk_alert(docks), tiling=True)
MORE_X11_DESKTOPS["i3_800x600_font_14_pt"] = Desktop(
    ("i3", "i3-msg", "i3bar"),
    window_manager(["i3", "-c", "{config}"], config=I3_14_PT_CONFIG, screen=(800, 600)),
    long_box_inside(docks=True, centred=True), tiling=True)

DESKTOPS = {
    "openbox": Desktop(("openbox",), window_manager(["openbox"]), box_on_x11),
    "xfwm4": Desktop(("xfwm4",), window_manager(["xfwm4", "--compositor=off"]),
                     box_on_x11),
    "icewm": Desktop(("icewm",), window_manager(["icewm"]), box_on_x11),
    "i3": Desktop(("i3", "i3-msg"), window_manager(["i3", "-c", "{config}"],
                                                         config=I3_CONFIG),
                  box_on_x11, tiling=True),
    "kwin_x11": Desktop(("kwin_x11",), window_manager(
        ["kwin_x11"], {"KWIN_COMPOSE": "N", "QT_QPA_PLATFORM": "xcb"}), box_on_x11),
    "mutter_x11": Desktop(("mutter",), window_manager(["mutter", "--x11"]), box_on_x11),
    "weston": Desktop(("weston", "Xvfb"), start_nested_weston, box_on_weston),
    "weston_without_seat": Desktop(("weston",), start_seatless_weston, box_without_seat),
    "sway": Desktop(("sway", "swaymsg", "wtype", "grim"), start_sway, box_on_sway,
                    tiling=True),
    "mutter_wayland": Desktop(("mutter",), start_headless_mutter, box_on_headless_mutter),
    # Wayland as its users see it (boxes_on_screen): panels, monitors, scales, titles.
    "gnome_shell": Desktop(("gnome-shell", "Xvfb", "dbus-send", "gsettings", "zenity"), start_gnome_shell,
                           boxes_on_screen),
    # The boxes that are planned for the screen's height, above a dock at the bottom.
    "gnome_shell_bottom_dock": Desktop(
        ("gnome-shell", "Xvfb", "dbus-send", "gsettings"), start_gnome_shell_with_bottom_dock,
        lambda *run: boxes_on_screen(*run, names=TALL_SCREEN_BOXES)),
    "weston_panel": Desktop(("weston", "Xvfb", "zenity"), nested_weston_with_panel(1024, 768),
                            boxes_on_screen),
    "weston_panel_800x600": Desktop(("weston", "Xvfb", "zenity"), nested_weston_with_panel(800, 600),
                                    boxes_on_screen),
    "weston_panel_1280x720": Desktop(("weston", "Xvfb", "zenity"),
                                     nested_weston_with_panel(1280, 720), boxes_on_screen),
    "weston_panel_1366x768": Desktop(("weston", "Xvfb", "zenity"),
                                     nested_weston_with_panel(1366, 768), boxes_on_screen),
    "mutter_two_monitors": Desktop(("mutter", "Xvfb", "zenity"), start_nested_mutter, boxes_on_screen),
    "kwin_wayland": Desktop(("kwin_wayland", "Xvfb", "zenity"), start_nested_kwin,
                            boxes_on_screen),
    "sway_output_shrinks": Desktop(("sway", "swaymsg", "wtype"), start_sway_1366,
                                   box_on_shrinking_sway, tiling=True),
    "sway_two_outputs": Desktop(("sway", "swaymsg", "wtype", "grim", "zenity"), start_sway_two_outputs,
                                boxes_on_screen, tiling=True),
    **MORE_X11_DESKTOPS,
}

COMMON_NEEDS = ("tesseract", "convert", "import", "xdotool", "xprop", "xwininfo", "xdpyinfo",
                "xlogo", "zenity")


def missing_programs(desktop):
    return [name for name in (*desktop.needs, *COMMON_NEEDS) if shutil.which(name) is None]


def main():
    parsed = driver_options("Runs the Linux tellbox on one desktop of the table.", DESKTOPS,
                            {"program": "the tellbox to run",
                             "request-close": "the request_close helper",
                             "key-watch": "the key_watch helper",
                             "set-events-module": "the GTK module that sets the events anew"})
    if parsed is None:
        return 0
    options, desktops = parsed
    global KEY_WATCH, SET_EVENTS_MODULE
    KEY_WATCH, SET_EVENTS_MODULE = options.key_watch, options.set_events_module
    desktop = desktops[options.case]
    missing = missing_programs(desktop)
    if missing:
        print(f"skipped {options.case}: not installed: {', '.join(missing)}")
        return SKIPPED
    return run_reporting(options.case, "tellbox-desktops-", lambda scratch: desktop.run(
        options.case, desktop, options.program, options.request_close, scratch))


if __name__ == "__main__":
    sys.exit(main())
