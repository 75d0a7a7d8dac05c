#!/usr/bin/python3
"""Wayland tests of the Linux tellbox: one case of the table below per run.

Each run starts its own headless Weston, with a runtime directory of its own, and its
own session bus. It starts tellbox there the way a Wayland desktop would (WAYLAND_DISPLAY
set, no DISPLAY, GTK choosing its backend), finds the box over the accessibility bus,
checks its title and text and that the title bar GTK draws offers only to close, presses
OK through the button's accessible action (headless Weston has no keyboard or pointer)
and checks the exit status. Stderr is only reported (desktops_test.py checks that the
box says nothing there without a seat). A case may end Weston instead: the box then ends unanswered,
with status 1 and a line that says so last on stderr. Or Weston is stopped (SIGSTOP)
before tellbox starts: it takes the connection and never answers, and tellbox gives up
after its wait, with status 1 and a line that says so last on stderr.

    wayland_test.py --list
    wayland_test.py --program PATH CASE
"""

import os
import signal
import subprocess
import sys
import time
from typing import NamedTuple, Optional

import endings
import usage
from desktop import (ANSWERED, EXIT_TIMEOUT, Accessible, Processes, expect_alert, expect_equal,
                     fail, numbered_lines, run_driver, signal_group, start_wayland_desktop,
                     use_desktop, wait_for_text)


class Case(NamedTuple):
    args: list  # the words after the program name, as bytes
    title: str  # the window's accessible name, exactly
    text: str  # the body, exactly
    compositor_ends: bool = False  # Weston ends while the box is up, instead of OK
    compositor_stopped: bool = False  # Weston stopped before tellbox starts: no box
    width: Optional[tuple] = None  # the least and the most the window may be wide


CASES = {
    "text_and_title": Case(
        ['"Grüße,\\nWayland & <b>co</b>", Größe ✓'.encode()],
        " Größe ✓",
        "Grüße,\nWayland & <b>co</b>",
    ),
    "empty_caption": Case([b"Hello"], "", "Hello"),
    "usage_when_bare": Case([], usage.CAPTION, usage.TEXT),
    "many_lines": Case(
        ["\\n".join(numbered_lines(120)).encode() + b", Layout"],
        " Layout",
        "\n".join(numbered_lines(120)),
    ),
    "long_text_complete": Case(  # more than the box lays out before it opens
        ["\\n".join(numbered_lines(2000)).encode() + b", Log"],
        " Log",
        "\n".join(numbered_lines(2000)),
    ),
    # As wide as its title in GTK's title bar needs, up to three quarters of the screen.
    "title_widens_box": Case([b"Done, Nightly backup of the accounts server"],
                             " Nightly backup of the accounts server", "Done", width=(300, 768)),
    "compositor_goes_away": Case([b"Gone, Compositor"], " Compositor", "Gone",
                                 compositor_ends=True),
    "compositor_stopped": Case([b"Silent, Compositor"], "", "", compositor_stopped=True),
}


def buttons_by_place(box):
    """The buttons of the title bar GTK draws, and the box's own buttons below it."""
    parts = [box.window.get_child_at_index(i) for i in range(box.window.get_child_count())]
    title_bar = box.atspi.Role.PANEL
    return ([button for part in parts if part.get_role() == title_bar
             for button in box.with_role("PUSH_BUTTON", part)],
            [button for part in parts if part.get_role() != title_bar
             for button in box.with_role("PUSH_BUTTON", part)])


def expect_unanswered(tellbox, stderr, line, timeout=EXIT_TIMEOUT):
    """Status 1 within timeout seconds, and line, which says why, last on stderr."""
    try:
        status = tellbox.wait(timeout)
    except subprocess.TimeoutExpired:
        fail(f"tellbox still runs after {timeout} s")
    stderr.seek(0)
    lines = stderr.read().splitlines(keepends=True)
    expect_equal("exit status and the last line on stderr", (status, lines[-1:]), (1, [line]))
    expect_equal("lines that say so", lines.count(line), 1)


def expect_given_up(program, args, env, weston, stderr):
    """With Weston stopped, tellbox waits endings.DISPLAY_WAIT seconds, then says so."""
    signal_group(weston, signal.SIGSTOP)
    try:
        started = time.monotonic()
        tellbox = subprocess.Popen([program, *args], env=env, stdout=subprocess.DEVNULL,
                                   stderr=stderr, start_new_session=True)
        try:
            expect_unanswered(tellbox, stderr, endings.DISPLAY_SILENT,
                              endings.DISPLAY_WAIT + EXIT_TIMEOUT)
        finally:
            signal_group(tellbox, signal.SIGKILL)
            tellbox.wait()
        waited = time.monotonic() - started
        if waited < endings.DISPLAY_WAIT - 1:
            fail(f"tellbox gave up after {waited:.1f} s, not {endings.DISPLAY_WAIT}")
    finally:
        signal_group(weston, signal.SIGCONT)  # so that it can end on SIGTERM


def ended_early(tellbox, stderr):
    stderr.seek(0)
    return (f"tellbox ended with {tellbox.returncode}; stderr: "
            f"{stderr.read().decode(errors='replace')[-2000:]}")


def accessible_box(tellbox, stderr):
    """The box on the accessibility bus, or why there is none."""
    try:
        return Accessible(tellbox.pid)
    except AssertionError:
        if tellbox.poll() is not None:
            fail(ended_early(tellbox, stderr))
        raise


def run_case(case, options, scratch):
    runtime = os.path.join(scratch, "runtime")
    os.mkdir(runtime, 0o700)
    with Processes() as processes:
        env = start_wayland_desktop(processes, runtime, os.path.join(scratch, "weston.log"))
        use_desktop(env)

        with open(os.path.join(scratch, "stderr"), "w+b") as stderr:
            if case.compositor_stopped:  # Weston, started first
                expect_given_up(options.program, case.args, env, processes.started[0], stderr)
                return
            tellbox = processes.start([options.program, *case.args], env=env,
                                      stdout=subprocess.DEVNULL, stderr=stderr)
            box = accessible_box(tellbox, stderr)
            texts = box.with_role("TEXT")
            if len(texts) != 1:
                fail(f"{len(texts)} text views, expected one")
            wait_for_text(box, texts[0], case.text)
            expect_alert(box, case.title, case.text)
            title_bar, buttons = buttons_by_place(box)
            expect_equal("buttons", [button.get_name() for button in buttons], ["OK"])
            expect_equal("title bar buttons", [button.get_name() for button in title_bar],
                         ["Close"])

            if case.width:
                _, _, width, _ = box.extents_of(box.window)
                if not case.width[0] <= width <= case.width[1]:
                    fail(f"the window is {width} wide, not from {case.width[0]} to "
                         f"{case.width[1]}")

            if case.compositor_ends:
                signal_group(processes.started[0], signal.SIGTERM)  # Weston, started first
                expect_unanswered(tellbox, stderr, endings.LOST_COMPOSITOR)
                return
            box.activate(buttons[0], "click")
            try:
                status = tellbox.wait(EXIT_TIMEOUT)
            except subprocess.TimeoutExpired:
                fail(f"tellbox still runs {EXIT_TIMEOUT} s after OK was activated")
            if status != ANSWERED:
                fail(f"expected exit status {ANSWERED}: {ended_early(tellbox, stderr)}")


if __name__ == "__main__":
    sys.exit(run_driver(__doc__, CASES, {"program": "the tellbox to test"}, run_case))
