#!/usr/bin/python3
"""Runs the README's shell examples for Linux, as written, one line per run.

Each line of a ```sh block in the README's "Linux" section that calls tellbox runs in
/bin/sh, with the tellbox under test first on PATH, on an Xvfb and a session bus of
its own (tests/support/desktop.py). The box's title comes from the X server, its text
over the accessibility bus. The box is closed with Enter; the shell must then end with
status 0.

    readme_examples.py --readme README.md --list
    readme_examples.py --readme README.md --program PATH CASE
"""

import os
import subprocess
import sys

import readme
from desktop import (EXIT_TIMEOUT, Accessible, Processes, body_of, expect_equal,
                     expect_quiet_ok, run_tool, start_x_desktop, title_of, use_desktop,
                     wait_for_window)

LINUX_SECTION = "Linux"


def cases(lines):
    """The lines that call tellbox, by name: shell_N, in the README's order."""
    calls = [line for block in readme.blocks_of(lines, LINUX_SECTION, "sh")
             for line in block.lines if line.split(maxsplit=1)[:1] == ["tellbox"]]
    return {f"shell_{i}": line for i, line in enumerate(calls, 1)}


def run_line(line, options, scratch):
    """Runs the line on a desktop of its own; its box must be the one readme.py expects."""
    print(line)
    expected = readme.expected_box(line)
    bin_dir = os.path.join(scratch, "bin")
    os.makedirs(bin_dir)
    os.symlink(os.path.abspath(options.program), os.path.join(bin_dir, "tellbox"))
    with Processes() as processes:
        env = start_x_desktop(processes, scratch, 800, 600,
                              PATH=bin_dir + os.pathsep + os.environ.get("PATH", ""))
        use_desktop(env)

        with open(os.path.join(scratch, "stderr"), "w+b") as stderr:
            shell = processes.start(["/bin/sh", "-c", line], env=env, cwd=scratch,
                                    stdout=subprocess.DEVNULL, stderr=stderr)
            window, pid = wait_for_window(shell, "the shell")
            expect_equal("title", title_of(window).decode(), expected.title)
            box = Accessible(pid)
            expect_equal("text", box.text_of(body_of(box)), expected.text)

            run_tool("xdotool", "windowfocus", "--sync", window)
            run_tool("xdotool", "key", "Return")
            expect_quiet_ok(shell, stderr, f"the shell still runs {EXIT_TIMEOUT} s after Enter")


if __name__ == "__main__":
    sys.exit(readme.run_driver(__doc__, cases, {"program": "the tellbox to test"}, run_line))
