#!/usr/bin/python3
"""Runs the README's shell examples for Linux, as written, one line per run.

Each line of a ```sh block in the README's "Linux" section that calls tellbox runs in
/bin/sh, with the tellbox under test first on PATH, on an Xvfb and a session bus of
its own (display_test.py's machinery). The box's title comes from the X server, its
text over the accessibility bus: the first text or label that is not part of the OK
button. The box is closed with Enter; the shell must then end with status 1.

    readme_examples.py --readme README.md --list
    readme_examples.py --readme README.md --program PATH CASE
"""

import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
sys.path.insert(0, HERE)
import readme  # noqa: E402
from display_test import (EXIT_TIMEOUT, Accessible, Processes, expect_equal,  # noqa: E402
                          expect_quiet_ok,
                          fail, run_reporting, run_tool, test_environment, title_of,
                          visible_window_of, wait_for)

LINUX_SECTION = "Linux"


def cases(lines):
    """The lines that call tellbox, by name: shell_N, in the README's order."""
    calls = [line for block in readme.blocks_of(lines, LINUX_SECTION, "sh")
             for line in block.lines if line.split(maxsplit=1)[:1] == ["tellbox"]]
    return {f"shell_{i}": line for i, line in enumerate(calls, 1)}


def body_of(box):
    """The first text or label, in the order of the accessible tree, outside buttons."""
    atspi = box.atspi
    wanted = (atspi.Role.TEXT, atspi.Role.LABEL)

    def first(node):
        role = node.get_role()
        if role == atspi.Role.PUSH_BUTTON:
            return None
        if role in wanted:
            return node
        for i in range(node.get_child_count()):
            found = first(node.get_child_at_index(i))
            if found is not None:
                return found
        return None

    found = first(box.application)
    if found is None:
        fail("the box has no text or label outside its button")
    return box.text_of(found)


def started_by(pid):
    """The process and those it started, directly or not, while they run."""
    found = [pid]
    for parent in found:
        try:
            with open(f"/proc/{parent}/task/{parent}/children") as children:
                found += [int(child) for child in children.read().split()]
        except FileNotFoundError:
            pass
    return found


def window_started_by(pid):
    """The visible window of the process or of one it started; None before it shows."""
    for process in started_by(pid):
        window = visible_window_of(process)
        if window:
            return window, process
    return None


def run_line(line, expected, program, scratch):
    bin_dir = os.path.join(scratch, "bin")
    os.makedirs(bin_dir)
    os.symlink(os.path.abspath(program), os.path.join(bin_dir, "tellbox"))
    with Processes() as processes:
        display = ":" + processes.start_reporting(
            ["Xvfb", "-displayfd", "{fd}", "-nolisten", "tcp", "-noreset",
             "-screen", "0", "800x600x24"], "Xvfb")
        env = test_environment(DISPLAY=display, GDK_BACKEND="x11", XDG_RUNTIME_DIR=scratch,
                               PATH=bin_dir + os.pathsep + os.environ.get("PATH", ""))
        env["DBUS_SESSION_BUS_ADDRESS"] = processes.start_reporting(
            ["dbus-daemon", "--session", "--nofork", "--print-address={fd}"], "dbus-daemon",
            env=env)
        os.environ.update(env)  # for xdotool and the accessibility client here

        with open(os.path.join(scratch, "stderr"), "w+b") as stderr:
            shell = processes.start(["/bin/sh", "-c", line], env=env, cwd=scratch,
                                    stdout=subprocess.DEVNULL, stderr=stderr)

            def window_or_early_exit():
                if shell.poll() is not None:
                    fail(f"the shell ended with {shell.returncode} before a window showed")
                return window_started_by(shell.pid)

            window, pid = wait_for("the window", window_or_early_exit)
            expect_equal("title", title_of(window).decode(), expected.title)
            box = Accessible(pid)
            expect_equal("text", body_of(box), expected.text)

            run_tool("xdotool", "windowfocus", window)
            run_tool("xdotool", "key", "Return")
            expect_quiet_ok(shell, stderr, f"the shell still runs {EXIT_TIMEOUT} s after Enter")


def main():
    parsed = readme.driver_options(__doc__.splitlines()[0], cases,
                                   {"program": "the tellbox to test"})
    if parsed is None:
        return 0
    options, found = parsed

    line = found.get(options.case)
    print(f"{options.case}: {line}")
    def run(scratch):
        if line is None:
            fail(f"the README has no example {options.case} (any more); reconfigure")
        run_line(line, readme.expected_box(line), options.program, scratch)

    return run_reporting(options.case, "tellbox-readme-", run)


if __name__ == "__main__":
    sys.exit(main())
