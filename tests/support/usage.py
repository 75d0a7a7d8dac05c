"""The usage the program must give, as the tests expect it: usage.txt beside this file
(the --help answer, @PROJECT_VERSION@ standing for the version), with the version that
project() in the top CMakeLists.txt names; the C++ tests get it as a header made by
cmake/ExpectedUsage.cmake. It is written out there, not read from the program's
sources, so that a change to the usage the program gives shows as a failure."""

import os
import re

HERE = os.path.dirname(os.path.abspath(__file__))


def project_version():
    """The VERSION of project() in the top CMakeLists.txt."""
    with open(os.path.join(HERE, "..", "..", "CMakeLists.txt"), encoding="utf-8") as lists:
        found = re.search(r"^project\([^)]*\bVERSION\s+([0-9.]+)", lists.read(), re.M)
    if not found:
        raise SystemExit("no VERSION in project() of CMakeLists.txt")
    return found.group(1)


def _usage_lines():
    with open(os.path.join(HERE, "usage.txt"), encoding="utf-8") as usage:
        return usage.read().replace("@PROJECT_VERSION@", VERSION).splitlines()


VERSION = project_version()
_LINES = _usage_lines()
CAPTION = _LINES[0]  # the usage box's title
TEXT = "\r".join(_LINES[1:])  # the usage box's text: lines joined by carriage returns
ON_TERMINAL = "".join(line + "\n" for line in _LINES)  # the --help answer
VERSION_ON_TERMINAL = f"tellbox {VERSION}\n"  # the --version answer
