"""The examples in README.md, read from it, and what each must show.

The README's code blocks and its syntax table are read afresh on every run, so the
tests run the examples exactly as written there. What a line must show comes from the
README itself where it says so (the syntax table's text and title cells, a comment
such as  # text «Hello», title « World») and otherwise from BOXES and OUTPUT below,
keyed by the line as it stands in the README. A line that is in neither, nor in QUIET,
makes its test fail: a new example needs its expected result here.
"""

import re
from typing import List, NamedTuple

import desktop


class Box(NamedTuple):
    text: str
    title: str


# Lines that show a box, and the box: the message text and the title, exactly.
BOXES = {
    r'"%~dp0tellbox.exe" "Disk C: 90%% full,\nplease clean up", Disk monitor':
        Box("Disk C: 90% full,\nplease clean up", " Disk monitor"),
    r'"%~dp0tellbox.exe" "Backup finished,\nall files copied", Nightly backup':
        Box("Backup finished,\nall files copied", " Nightly backup"),
    '"%~dp0tellbox.exe" Done.': Box("Done.", ""),
    '"%~dp0tellbox.exe" "Fish & chips, 100%% fresh", Menu': Box("Fish & chips, 100% fresh", " Menu"),
    '"%~dp0tellbox.exe" Fish ^& chips, Menu': Box("Fish & chips", " Menu"),
    '    "%~dp0tellbox.exe" Drive %DRIVE% checked ^(no errors^), Disk check':
        Box("Drive C: checked (no errors)", " Disk check"),
    '    "%~dp0tellbox.exe" "Drive %DRIVE% checked (no errors)", Disk check':
        Box("Drive C: checked (no errors)", " Disk check"),
    # What GUARD_MESSAGE shows.
    '"%~dp0tellbox.exe" %MSG%': Box("Backup finished\nall files copied", " Nightly backup"),
    r'status = shell.Run("""" & here & "\tellbox.exe"" ""Backup finished,\nall files copied"", Nightly backup", 1, True)':
        Box("Backup finished,\nall files copied", " Nightly backup"),
    r"""$start = New-Object System.Diagnostics.ProcessStartInfo "$PSScriptRoot\tellbox.exe", '"Disk C: 90% full,\nplease clean up", Disk monitor'""":
        Box("Disk C: 90% full,\nplease clean up", " Disk monitor"),
    '"%~dp0tellbox.exe" The report is saved under the name in the title., %REPORT%':
        Box("The report is saved under the name in the title.", r" C:\Users\tom\new\report.txt"),
    r"""tellbox '"Disk C: 90% full,\nplease clean up", Disk monitor'""":
        Box("Disk C: 90% full,\nplease clean up", " Disk monitor"),
    # The syntax table describes this one in words.
    r"tellbox Line 1\nLine 2\tTabbed, T": Box("Line 1\nLine 2\tTabbed", " T"),
    # The /tr command line of the README's scheduled task.
    r"C:\ProgramData\Tellbox\tellbox.exe Updates were installed.\nPlease restart today, IT department":
        Box("Updates were installed.\nPlease restart today", " IT department"),
}

# The message the usage-box guard's example is run with, in MSG (and once without MSG).
GUARD_MESSAGE = r"Backup finished\nall files copied, Nightly backup"

ANSWERED = 'if "%errorlevel%"=="1" (echo The box was answered.) else (echo No box: status %errorlevel%.)'

# Lines that print something once the box before them is closed with OK.
OUTPUT = {
    "echo Box closed with %errorlevel%": "Box closed with 1",
    'WScript.Echo "Box closed with " & status': "Box closed with 1",
    ANSWERED: "The box was answered.",
    '    if "!errorlevel!"=="1" (echo The box was answered.) else (echo No box: status !errorlevel!.)':
        "The box was answered.",
    "    if errorlevel 2 (echo No box: status 2 or more.) else if errorlevel 1 (echo The box was answered.) else (echo No box: status 0 or less.)":
        "The box was answered.",
}

# Lines that test whether a box was answered, and what they print when none was shown
# (no tellbox.exe beside the script, cmd's errorlevel 9009), or, for the guard, when the
# message is unset (the guard ends the script there). An example with one of these
# lines is run a second time without a box.
WITHOUT_BOX = {
    ANSWERED: "No box: status 9009.",
    '    if "!errorlevel!"=="1" (echo The box was answered.) else (echo No box: status !errorlevel!.)':
        "No box: status 9009.",
    "    if errorlevel 2 (echo No box: status 2 or more.) else if errorlevel 1 (echo The box was answered.) else (echo No box: status 0 or less.)":
        "No box: status 2 or more.",
    "if not defined MSG (echo No message to show.& exit /b 2)": "No message to show.",
}

# Lines that neither show a box nor print anything.
QUIET = {
    "@echo off",
    'Set shell = CreateObject("WScript.Shell")',
    'here = CreateObject("Scripting.FileSystemObject").GetParentFolderName(WScript.ScriptFullName)',
    "$start.UseShellExecute = $false",
    "$box = [System.Diagnostics.Process]::Start($start)",
    "$box.WaitForExit()",
    "$box.ExitCode   # 1 after OK",
    r"set REPORT=C:\Users\tom\new\report.txt",
    "setlocal EnableDelayedExpansion",
    'set "DRIVE=C:"',
    "if defined DRIVE (",
    ")",
    # With MSG set, as the tests run it; without, WITHOUT_BOX says what it prints.
    "if not defined MSG (echo No message to show.& exit /b 2)",
}

STATED_RESULT = re.compile(r"\s+# text «(.*)», title «(.*)»$")


class Block(NamedTuple):
    section: str  # the "## " heading the block is under; "" before the first one
    language: str
    lines: List[str]


def read_readme(path):
    with open(path, encoding="utf-8") as readme:
        return readme.read().splitlines()


def code_blocks(lines):
    """Every fenced code block, with its section and language."""
    blocks, section, block = [], "", None
    for line in lines:
        if block is not None:
            if line.startswith("```"):
                blocks.append(block)
                block = None
            else:
                block.lines.append(line)
        elif line.startswith("```"):
            block = Block(section, line[3:].strip(), [])
        elif line.startswith("## "):
            section = line[3:].strip()
    return blocks


def blocks_of(lines, section, language):
    return [block for block in code_blocks(lines)
            if block.section == section and block.language == language]


class Row(NamedTuple):
    command: str
    text: str  # the cells, as written
    title: str


def syntax_table(lines):
    """The rows of the table under "## Syntax"."""
    rows, section = [], ""
    for line in lines:
        if line.startswith("## "):
            section = line[3:].strip()
        row = re.fullmatch(r"\| `(tellbox .*)` \| (.*) \| (.*) \|", line)
        if section == "Syntax" and row:
            rows.append(Row(*row.groups()))
    return rows


def row_box(row):
    """The box a row of the syntax table describes."""
    return Box(table_cell(row.command, row.text, "text"),
               table_cell(row.command, row.title, "title"))


def table_cell(command, cell, field):
    """A cell in backticks is literal, "(empty)" is empty; others are told in words,
    so BOXES must hold the line."""
    literal = re.fullmatch(r"`(.*)`", cell)
    if literal:
        return literal.group(1)
    if cell == "(empty)":
        return ""
    return getattr(expected_box(command), field)


def expected_box(line):
    """The box a README line must show: as its comment states, or from BOXES."""
    stated = STATED_RESULT.search(line)
    if stated:
        return Box(stated.group(1), stated.group(2))
    if line not in BOXES:
        raise AssertionError(f"README line with no expected box in readme.py: {line!r}")
    return BOXES[line]


def calls_tellbox(line):
    first_word = line.split(maxsplit=1)[0] if line.strip() else ""
    return first_word.lower() in ("tellbox", r".\tellbox.exe") or "tellbox.exe" in line


def has_without_box(lines):
    """Whether the example tests for a box that was not shown (WITHOUT_BOX)."""
    return any(line in WITHOUT_BOX for line in lines)


def expected_without_box(lines):
    """What the example prints when no box is shown: no tellbox.exe beside it, or, for
    the usage-box guard, no message. The guard's line ends the script."""
    shown = []
    for line in lines:
        if line in WITHOUT_BOX:
            shown.append(WITHOUT_BOX[line])
            if "exit /b" in line:
                break
        elif line in OUTPUT:
            raise AssertionError(f"README line with no result without a box in readme.py: {line!r}")
        elif not calls_tellbox(line) and line not in QUIET:
            raise AssertionError(f"README line with no expected result in readme.py: {line!r}")
    return shown


def expected_of(lines):
    """What running these lines of an example, one after the other, must show, in
    order: a Box for each box, a str for each line printed."""
    shown = []
    for line in lines:
        if line in OUTPUT:
            shown.append(OUTPUT[line])
        elif calls_tellbox(line):
            shown.append(expected_box(line))
        elif line not in QUIET:
            raise AssertionError(f"README line with no expected result in readme.py: {line!r}")
    return shown


INSTALL_LINE = re.compile(r"(sudo )?apt install \./\S+\.deb")


def install_lines(lines):
    """The lines of the README's sh blocks that install the package with apt."""
    return [line for block in code_blocks(lines) if block.language == "sh"
            for line in block.lines if INSTALL_LINE.fullmatch(line)]


def run_driver(doc, cases_of, needed, run_case):
    """A README-examples driver's main(): desktop.run_driver with --readme, the README
    that cases_of finds the cases in."""
    def cases(options):
        return cases_of(read_readme(options.readme))

    return desktop.run_driver(doc, cases, needed, run_case,
                              before_list={"readme": "the README.md to read"})
