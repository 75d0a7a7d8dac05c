#!/usr/bin/python3
"""The Linux tellbox's answers on the terminal: --help and --version, with no display.

Each case runs the program with no display at all, so a case that tried to show a box
would fail with status 1 and a line on stderr instead of the expected answer.

    terminal_test.py --list
    terminal_test.py --program PATH CASE
"""

import subprocess
import sys
from typing import NamedTuple

import usage
from desktop import fail, run_driver, test_environment


class Case(NamedTuple):
    args: list
    stdout: str
    status: int
    stderr_lines: int = 0
    stdout_file: str = ""  # where stdout goes instead of a pipe


CASES = {
    "help": Case(["--help"], usage.ON_TERMINAL, 0),
    "version": Case(["--version"], usage.VERSION_ON_TERMINAL, 0),
    # A full disk is a failure, said on stderr, not a silent success.
    "help_to_full_disk": Case(["--help"], "", 1, 1, "/dev/full"),
    "version_to_full_disk": Case(["--version"], "", 1, 1, "/dev/full"),
    # Anything but the one word is a message: no display, so no box (status 1).
    "help_with_comma_is_a_message": Case(["--help,"], "", 1, 1),
    "double_dash_help_is_a_message": Case(["--", "--help"], "", 1, 1),
    "help_twice_is_a_message": Case(["--help", "--help"], "", 1, 1),
    "version_after_words_is_a_message": Case(["Hello,", "--version"], "", 1, 1),
}


def run_case(case, options, scratch):
    # No Wayland socket to be found either.
    env = test_environment(XDG_RUNTIME_DIR="/nonexistent")
    program = options.program
    if case.stdout_file:
        with open(case.stdout_file, "w") as stdout:
            result = subprocess.run([program, *case.args], env=env, stdout=stdout,
                                    stderr=subprocess.PIPE, timeout=10)
        output = ""
    else:
        result = subprocess.run([program, *case.args], env=env, capture_output=True,
                                timeout=10)
        output = result.stdout.decode()
    problems = []
    if output != case.stdout:
        problems.append(f"stdout: got {output!r}, expected {case.stdout!r}")
    if result.returncode != case.status:
        problems.append(f"status: got {result.returncode}, expected {case.status}")
    lines = result.stderr.decode(errors="replace").splitlines()
    if len(lines) != case.stderr_lines:
        problems.append(f"stderr: got {lines!r}, expected {case.stderr_lines} line(s)")
    if problems:
        fail("; ".join(problems))


if __name__ == "__main__":
    sys.exit(run_driver(__doc__, CASES, {"program": "the tellbox to test"}, run_case))
