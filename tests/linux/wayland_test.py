#!/usr/bin/python3
"""Wayland tests of the Linux tellbox: one case of the table below per run.

Each run starts its own headless Weston, with a runtime directory of its own, and its
own session bus. It starts tellbox there the way a Wayland desktop would (WAYLAND_DISPLAY
set, no DISPLAY, GTK choosing its backend), finds the box over the accessibility bus,
checks its title and text, presses OK through the button's accessible action (headless
Weston has no keyboard or pointer) and checks the exit status. Stderr is only reported:
without a seat GTK itself logs critical warnings there.

    wayland_test.py --list
    wayland_test.py --program PATH CASE
"""

import argparse
import os
import socket
import subprocess
import sys
from typing import NamedTuple

from display_test import (EXIT_TIMEOUT, IDOK, Accessible, Processes, expect_equal,
                          fail, numbered_lines, run_reporting, test_environment, wait_for,
                          wait_for_text)

SOCKET_NAME = "tellbox-test"  # in the run's own XDG_RUNTIME_DIR


class Case(NamedTuple):
    args: list  # the words after the program name, as bytes
    title: str  # the window's accessible name, exactly
    text: str  # the body, exactly


CASES = {
    "text_and_title": Case(
        ['"Grüße,\\nWayland & <b>co</b>", Größe ✓'.encode()],
        " Größe ✓",
        "Grüße,\nWayland & <b>co</b>",
    ),
    "empty_caption": Case([b"Hello"], "", "Hello"),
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
}


def accepts_connections(path):
    with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as probe:
        try:
            probe.connect(path)
        except OSError:
            return False
    return True


def start_weston(processes, env, scratch):
    """A headless compositor on env's runtime directory; returns once it takes clients."""
    log = open(os.path.join(scratch, "weston.log"), "wb")
    weston = processes.start(
        ["weston", "--backend=headless-backend.so", f"--socket={SOCKET_NAME}", "--no-config",
         "--idle-time=0", "--width=1024", "--height=768"],
        env=env, stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT)
    path = os.path.join(env["XDG_RUNTIME_DIR"], SOCKET_NAME)

    def ready():
        if weston.poll() is not None:
            log.flush()
            with open(log.name, "rb") as output:
                fail(f"weston ended with {weston.returncode}: "
                     f"{output.read().decode(errors='replace')[-2000:]}")
        return accepts_connections(path)

    wait_for("weston's socket", ready)


def buttons_below_title_bar(box):
    """The box's own buttons; GTK draws the title bar, with its close button, itself."""
    parts = [box.window.get_child_at_index(i) for i in range(box.window.get_child_count())]
    title_bar = box.atspi.Role.PANEL
    return [button for part in parts if part.get_role() != title_bar
            for button in box.with_role("PUSH_BUTTON", part)]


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


def run_case(case, program, scratch):
    runtime = os.path.join(scratch, "runtime")
    os.mkdir(runtime, 0o700)
    with Processes() as processes:
        env = test_environment(XDG_RUNTIME_DIR=runtime)
        start_weston(processes, env, scratch)
        env["WAYLAND_DISPLAY"] = SOCKET_NAME
        env["DBUS_SESSION_BUS_ADDRESS"] = processes.start_reporting(
            ["dbus-daemon", "--session", "--nofork", "--print-address={fd}"], "dbus-daemon",
            env=env)
        os.environ.clear()
        os.environ.update(env)  # for the accessibility client in this process

        with open(os.path.join(scratch, "stderr"), "w+b") as stderr:
            tellbox = processes.start([program, *case.args], env=env,
                                      stdout=subprocess.DEVNULL, stderr=stderr)
            box = accessible_box(tellbox, stderr)
            expect_equal("accessible name", box.window.get_name(), case.title)
            texts = box.with_role("TEXT")
            if len(texts) != 1:
                fail(f"{len(texts)} text views, expected one")
            wait_for_text(box, texts[0], case.text)
            buttons = buttons_below_title_bar(box)
            expect_equal("buttons", [button.get_name() for button in buttons], ["OK"])

            box.activate(buttons[0], "click")
            try:
                status = tellbox.wait(EXIT_TIMEOUT)
            except subprocess.TimeoutExpired:
                fail(f"tellbox still runs {EXIT_TIMEOUT} s after OK was activated")
            if status != IDOK:
                fail(f"expected exit status {IDOK}: {ended_early(tellbox, stderr)}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--list", action="store_true", help="print the case names")
    parser.add_argument("--program", help="the tellbox to test")
    parser.add_argument("case", nargs="?", choices=CASES)
    options = parser.parse_args()
    if options.list:
        print(";".join(CASES))
        return 0
    if not (options.case and options.program):
        parser.error("--program and a case are needed")

    return run_reporting(options.case, "tellbox-wayland-test-",
                         lambda scratch: run_case(CASES[options.case], options.program, scratch))


if __name__ == "__main__":
    sys.exit(main())
