#!/usr/bin/python3
"""Runs the README's Windows examples under Wine, as written, one case per run.

The batch files go to cmd.exe as .bat files, the syntax table's command lines to
`cmd /c`, the VBScript example to wscript.exe and cscript.exe. Each script lies, with
tellbox.exe beside it, in a folder whose name has blanks, and runs from another current
folder, as tasks and logon scripts run them; the syntax table's lines find tellbox.exe
on the PATH. box_watcher.exe answers each box the example shows; it reports the boxes
and what the command prints, in the order they happened, in a file of its own (never on
an output it shares with the command). This script checks the boxes (text, title, OK
button, status 1) and the lines printed, in order, against readme.py's expectations.

An example that tests whether a box was answered runs a second time without a box
(NAME_without_box): with no tellbox.exe beside it, or, for the usage-box guard, with its
variable MSG unset; it must then print what readme.WITHOUT_BOX says.

long_batch_line runs a batch line longer than cmd's 8,191 characters and checks what
Wine's cmd does with it (the README states it): the box shows the part of the text that
fits in the first 8,191 characters, with no title, and the rest of the line runs as a
command of its own. task_command runs the command line of the README's scheduled task
(its schtasks /tr), with the task's program replaced by the tellbox.exe under test.

PowerShell does not run under Wine, so the PowerShell cases start tellbox.exe with the
command line that the README's .NET form builds for it (ProcessStartInfo with
UseShellExecute off calls CreateProcess itself): the program's full path in double
quotes, a blank and the arguments string. They check what the README says such a line
shows, not PowerShell itself.

    readme_examples.py --readme README.md --list
    readme_examples.py --readme README.md --watcher EXE --tellbox EXE CASE

Needs WINEPREFIX set to a prepared prefix.
"""

import codecs
import functools
import os
import re
import shutil
import subprocess
import sys
from typing import Callable, Dict, List, NamedTuple

import readme
from desktop import fail

WINDOWS_SECTION = "Using tellbox.exe on Windows"
RUN_TIMEOUT = 55  # the watcher gives up on the command after 50 s
ECHOED_COMMAND = re.compile(r"[A-Za-z]:\\[^>]*>")  # cmd shows each command while echo is on


SCRIPT_FOLDER = "Admin Scripts"  # where the script and, beside it, tellbox.exe lie
LONG_TEXT_LENGTH = 8200  # a batch line's text longer than cmd reads at once
CMD_LINE_LIMIT = 8191


class Case(NamedTuple):
    script: List[str]  # the lines of the script file, or [] for none
    script_name: str
    command: str  # {script} and {tellbox} stand for the script's and the program's Windows paths
    beside: bool  # tellbox.exe next to the script, else on PATH
    expected: Callable[[], list]  # readme.expected_of's result; fails for lines it lacks
    echo_boxes: bool  # the script host shows printed lines as boxes of its own
    present: bool = True  # whether there is a tellbox.exe at all
    environment: Dict[str, str] = {}  # set for the command; MSG is unset unless given here


def batch_cases(name, block):
    """The example run as written, and, where it tests for a box, once without one."""
    found = {}
    guarded = any("%MSG%" in line for line in block.lines)
    environment = {"MSG": readme.GUARD_MESSAGE} if guarded else {}
    found[name] = Case(block.lines, "example.bat", 'cmd /c "{script}"', True,
                       functools.partial(readme.expected_of, block.lines), False,
                       environment=environment)
    if readme.has_without_box(block.lines):
        found[f"{name}_without_box"] = Case(
            block.lines, "example.bat", 'cmd /c "{script}"', True,
            functools.partial(readme.expected_without_box, block.lines), False,
            present=guarded)
    return found


def syntax_case(row):
    return Case([], "", f"cmd /c {row.command}", False, lambda: [readme.row_box(row)], False)


def long_text():
    """A text whose every eighth character counts on, so that any cut shows where."""
    return "".join("%07d_" % i for i in range(0, LONG_TEXT_LENGTH + 8, 8))[:LONG_TEXT_LENGTH]


def long_batch_line_case():
    """A batch line of more than 8,191 characters; the program is found through the
    current folder, so that the line does not grow when cmd expands it."""
    command = "tellbox.exe "
    line = command + long_text() + ", Long title"
    assert len(line) > CMD_LINE_LIMIT

    def expected():
        # The first 8,191 characters run: the program, a blank and the start of the
        # text, which has no comma and so no title. The rest runs as a command that
        # does not exist.
        return [readme.Box(line[len(command):CMD_LINE_LIMIT], ""),
                "The rest ran as a command: status 9009"]

    script = ["@echo off", 'cd /d "%~dp0"', line,
              "echo The rest ran as a command: status %errorlevel%"]
    return Case(script, "long.bat", 'cmd /c "{script}"', True, expected, False)


# New-Object System.Diagnostics.ProcessStartInfo "PROGRAM", 'ARGUMENTS', ARGUMENTS a
# PowerShell string in single quotes (where '' stands for one).
PROCESS_START_INFO = re.compile(
    r"New-Object System\.Diagnostics\.ProcessStartInfo \"[^\"]+\", '((?:[^']|'')*)'")


def powershell_case(block, line):
    """The command line that .NET builds from the ProcessStartInfo, started directly."""
    def expected():
        readme.expected_of(block.lines)  # every line of the block is known
        return readme.expected_of([line])

    started = PROCESS_START_INFO.search(line)
    if not started:
        raise AssertionError(f"README PowerShell line that is no ProcessStartInfo: {line!r}")
    arguments = started.group(1).replace("''", "'")
    return Case([], "", '"{tellbox}" ' + arguments, True, expected, False)


# schtasks /create ... /tr "PROGRAM.exe TAIL" ...
TASK_RUN = re.compile(r'^schtasks /create .* /tr "([^"]+?\.exe)( [^"]*)"')


def task_cases(lines):
    """The scheduled task's command line, with the task's program replaced by the one
    under test (in double quotes: its path has blanks)."""
    found = {}
    for block in readme.blocks_of(lines, WINDOWS_SECTION, ""):
        for line in block.lines:
            task = TASK_RUN.match(line)
            if task:
                run = task.group(1) + task.group(2)
                found["task_command"] = Case([], "", '"{tellbox}"' + task.group(2), True,
                                             lambda run=run: [readme.expected_box(run)], False)
    return found


def cases(lines):
    """Every Windows example of the README, by name; the name says where it is."""
    found = {}
    for block in readme.blocks_of(lines, "", "bat")[:1]:
        found.update(batch_cases("first_example", block))
    for i, block in enumerate(readme.blocks_of(lines, WINDOWS_SECTION, "bat"), 1):
        found.update(batch_cases(f"batch_file_{i}", block))
    found["long_batch_line"] = long_batch_line_case()
    found.update(task_cases(lines))
    for i, row in enumerate(readme.syntax_table(lines), 1):
        found[f"syntax_{i}"] = syntax_case(row)
    for block in readme.blocks_of(lines, WINDOWS_SECTION, "vbscript"):
        shown = functools.partial(readme.expected_of, block.lines)
        found["vbscript_wscript"] = Case(block.lines, "example.vbs", 'wscript "{script}"', True,
                                         shown, True)
        found["vbscript_cscript"] = Case(block.lines, "example.vbs",
                                         'cscript //nologo "{script}"', True, shown, False)
    for block in readme.blocks_of(lines, WINDOWS_SECTION, "powershell"):
        calls = [line for line in block.lines if readme.calls_tellbox(line)]
        for i, line in enumerate(calls, 1):
            found[f"powershell_{i}"] = powershell_case(block, line)
    return found


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def unescaped(field):
    return codecs.escape_decode(field.encode("ascii"))[0].decode("latin-1")


class Seen(NamedTuple):
    program: str
    title: str
    texts: List[str]
    buttons: List[str]


def watch(case, watcher, tellbox, scratch):
    """Runs the case's command under the watcher: (the watcher's report, the run)."""
    folder, bin_dir = os.path.join(scratch, SCRIPT_FOLDER), os.path.join(scratch, "bin")
    work = os.path.join(scratch, "elsewhere")  # the current folder: not the script's
    for made in (folder, bin_dir, work):
        os.makedirs(made)
    program = os.path.join(folder if case.beside else bin_dir, "tellbox.exe")
    if case.present:
        shutil.copy(tellbox, program)
    script = os.path.join(folder, case.script_name or "none")
    if case.script:
        with open(script, "wb") as out:
            out.write("".join(line + "\r\n" for line in case.script).encode("utf-8"))
    command_file = os.path.join(scratch, "command.txt")
    with open(command_file, "wb") as out:
        command = case.command.replace("{script}", windows_path(script))
        out.write(command.replace("{tellbox}", windows_path(program)).encode("utf-8"))

    report = os.path.join(scratch, "report.txt")
    env = dict(os.environ, WINEDEBUG="-all", WINEPATH=windows_path(bin_dir))
    env.pop("MSG", None)
    env.update(case.environment)
    result = subprocess.run(["wine", os.path.abspath(watcher), command_file, report], cwd=work,
                            env=env, stdin=subprocess.DEVNULL, capture_output=True,
                            timeout=RUN_TIMEOUT)
    if not os.path.exists(report):
        return "", result
    with open(report, encoding="ascii") as lines:
        return lines.read(), result


def read_report(report):
    """The watcher's report as (events, statuses, exit): events are the boxes and the
    lines the command printed, in the order they happened."""
    events, statuses, exit_status, printed = [], [], None, ""

    def take_printed_lines():
        for line in printed.split("\n"):
            line = line.rstrip("\r")
            if line and not ECHOED_COMMAND.match(line):
                events.append(line)

    for line in report.split("\n"):
        fields = line.split("\t")
        if fields[0] == "output" and len(fields) == 2:
            printed += unescaped(fields[1])
        elif fields[0] == "box" and len(fields) == 5:
            take_printed_lines()
            printed = ""
            events.append(Seen(unescaped(fields[1]), unescaped(fields[2]),
                               [unescaped(text) for text in fields[3].split("|")],
                               [unescaped(button) for button in fields[4].split("|")]))
        elif fields[0] == "status" and len(fields) == 2:
            statuses.append(fields[1])
        elif fields[0] == "exit" and len(fields) == 2:
            exit_status = fields[1]
    take_printed_lines()
    return events, statuses, exit_status


def check(case, expected, events, statuses, exit_status, watcher_status):
    """Failures, as lines of text; none when the example showed what it must."""
    failures = []
    if watcher_status != 0:
        failures.append(f"box_watcher.exe ended with status {watcher_status}")
    if exit_status in (None, "running"):
        failures.append(f"the command did not end (exit {exit_status})")
    boxes = [event for event in events if isinstance(event, Seen)]
    if len(statuses) != len(boxes):
        failures.append(f"{len(boxes)} boxes but {len(statuses)} statuses")

    seen = []
    for event in events:
        if isinstance(event, Seen) and event.program.lower() == "tellbox.exe":
            seen.append(readme.Box("|".join(event.texts), event.title))
            if event.buttons != ["OK"]:
                failures.append(f"buttons {event.buttons} of box {event.title!r}")
        elif isinstance(event, Seen) and case.echo_boxes:
            seen.append("|".join(event.texts))  # a line the script host showed
        else:
            seen.append(event)
    statuses_of_tellbox = [status for event, status in zip(boxes, statuses)
                           if event.program.lower() == "tellbox.exe"]
    if any(status != "1" for status in statuses_of_tellbox):
        failures.append(f"tellbox.exe's exit statuses: {statuses_of_tellbox}, expected 1 each")
    if seen != expected:
        failures.append("shown, in order:\n" + "\n".join(f"    {item!r}" for item in seen) +
                        "\n  expected:\n" + "\n".join(f"    {item!r}" for item in expected))
    return failures


def run_case(case, options, scratch):
    """Runs one case, printing what it runs; fails unless it showed, in order, the boxes
    and printed lines expected."""
    print(case.command, "(no tellbox.exe)" if not case.present else "",
          " ".join(f"{name}={value}" for name, value in case.environment.items()))
    for line in case.script:
        print(f"  | {line if len(line) < 200 else line[:200] + f'... ({len(line)} characters)'}")
    expected = case.expected()
    report, result = watch(case, options.watcher, options.tellbox, scratch)
    failures = check(case, expected, *read_report(report), result.returncode)
    if failures:
        print("box_watcher.exe reported:", report, "and printed:",
              result.stdout.decode("latin-1"), result.stderr.decode("latin-1"), sep="\n")
        fail("\n".join(failures))


if __name__ == "__main__":
    sys.exit(readme.run_driver(__doc__, cases, {"watcher": "box_watcher.exe",
                                                "tellbox": "the tellbox.exe to test"}, run_case))
