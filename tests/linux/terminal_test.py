#!/usr/bin/python3
"""The Linux tellbox's answers on the terminal: --help and --version, with no display.

Each case runs the program with no display at all, so a case that tried to show a box
would fail with status 1 and the line that says there is no display instead of the
expected answer.

    terminal_test.py --list
    terminal_test.py --program PATH CASE
"""

import os
import subprocess
import sys
from typing import NamedTuple

import endings
import usage
from desktop import fail, run_driver, test_environment


CLOSED_PIPE = "closed pipe"  # stdout a pipe whose reader has gone (`tellbox --help | true`)
CLOSED = "closed"  # no stdout at all (`tellbox --version >&-`)


class Case(NamedTuple):
    args: list
    stdout: str
    status: int
    stderr: bytes = b""
    stdout_file: str = ""  # where stdout goes instead of a pipe, or CLOSED_PIPE


CASES = {
    "help": Case(["--help"], usage.ON_TERMINAL, 0),
    "version": Case(["--version"], usage.VERSION_ON_TERMINAL, 0),
    # A full disk is a failure, said on stderr, not a silent success.
    "help_to_full_disk": Case(["--help"], "", 1, endings.CANNOT_WRITE, "/dev/full"),
    "version_to_full_disk": Case(["--version"], "", 1, endings.CANNOT_WRITE, "/dev/full"),
    # So is a reader that has gone: status 1, not death by SIGPIPE.
    "help_to_closed_pipe": Case(["--help"], "", 1, endings.CANNOT_WRITE, CLOSED_PIPE),
    "version_to_closed_pipe": Case(["--version"], "", 1, endings.CANNOT_WRITE, CLOSED_PIPE),
    # And no stdout at all: the answer reaches no one (the program's /dev/null in its place
    # would take it without a word).
    "help_to_closed_stdout": Case(["--help"], "", 1, endings.CANNOT_WRITE, CLOSED),
    "version_to_closed_stdout": Case(["--version"], "", 1, endings.CANNOT_WRITE, CLOSED),
    # Anything but the one word is a message: no display, so no box (status 1).
    "help_with_comma_is_a_message": Case(["--help,"], "", 1, endings.NO_DISPLAY),
    "double_dash_help_is_a_message": Case(["--", "--help"], "", 1, endings.NO_DISPLAY),
    "help_twice_is_a_message": Case(["--help", "--help"], "", 1, endings.NO_DISPLAY),
    "version_after_words_is_a_message": Case(["Hello,", "--version"], "", 1,
                                             endings.NO_DISPLAY),
}


def run_to_closed_pipe(command, env):
    read_end, write_end = os.pipe()
    os.close(read_end)
    try:
        return subprocess.run(command, env=env, stdout=write_end, stderr=subprocess.PIPE,
                              timeout=10)
    finally:
        os.close(write_end)


def run_case(case, options, scratch):
    # No Wayland socket to be found either.
    env = test_environment(XDG_RUNTIME_DIR="/nonexistent")
    program = options.program
    if case.stdout_file == CLOSED_PIPE:
        result = run_to_closed_pipe([program, *case.args], env)
        output = ""
    elif case.stdout_file == CLOSED:
        result = subprocess.run(["/bin/sh", "-c", 'exec "$0" "$@" >&-', program, *case.args],
                                env=env, stderr=subprocess.PIPE, timeout=10)
        output = ""
    elif case.stdout_file:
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
    if result.stderr != case.stderr:
        problems.append(f"stderr: got {result.stderr!r}, expected {case.stderr!r}")
    if problems:
        fail("; ".join(problems))


if __name__ == "__main__":
    sys.exit(run_driver(__doc__, CASES, {"program": "the tellbox to test"}, run_case))
