#!/usr/bin/python3
"""Display tests of the Linux tellbox: one case of the table below per run.

Each run starts its own Xvfb (on a free display, found with -displayfd) and its own
session bus, so runs can go in parallel. It starts tellbox there, waits for its window,
reads the title back from the X server and the box's parts over the accessibility bus,
and checks that the window lies centred inside the screen, the text and the OK button
under it on screen. A case may copy the box with a key and read the clipboard back.
Then it closes the box the case's way and checks the exit status and an empty stderr.
The no_display case runs tellbox with no display at all.

    display_test.py --list
    display_test.py --program PATH --request-close PATH CASE
"""

import os
import re
import subprocess
import sys
from typing import NamedTuple, Optional

from desktop import (EXIT_TIMEOUT, SETTLE_TIMEOUT, START_TIMEOUT, Accessible, Processes,
                     body_of, driver_options, expect_equal, expect_quiet_ok, fail,
                     numbered_lines, run_reporting, run_tool, start_x_desktop,
                     test_environment, title_of, use_desktop, visible_window_of, wait_for,
                     wait_for_text, wait_for_window)

USAGE_TITLE = b"Tellbox V1.03 expects message-comma-title."
USAGE_FIRST_LINE = "Syntax is  :-  'Tellbox message text, Title Caption'"

SCREEN_WIDTH, SCREEN_HEIGHT = 1024, 768  # without a window manager, the work area
CENTRE_TOLERANCE = 3  # pixels: halving odd sizes, nothing more
RULE = "-" * 27  # the lines around each part of a copied box


class Case(NamedTuple):
    args: list  # the words after the program name, as bytes
    title: bytes  # the window title, exactly
    text: Optional[str]  # the body, exactly; None: only its first line is checked
    close: str  # Return, Escape, click (on OK) or window (the close button's request)
    copy: Optional[str] = None  # a key that copies the box to the clipboard first
    wide: bool = False  # the window must be wider than tall
    wraps: Optional[str] = None  # one paragraph over lines: broken at "blanks" or "anywhere"
    env: Optional[dict] = None  # more environment for tellbox alone
    icons: int = 1  # information icons shown


LONG_WORD = "abcdefghij" * 200  # 2,000 bytes, no blank to break at
PARAGRAPH = ("Tellbox joins the words of its command line and takes the text up to the "
             "first comma as the message; the rest becomes the title of the box. ") * 9
PARAGRAPH = PARAGRAPH[:1000]  # prose without a comma, 1,000 bytes
COPIED_ARGS = [b'"Fish & chips, <b>hot</b>,\\nserved", Menu & more']
COPIED_TEXT = "Fish & chips, <b>hot</b>,\nserved"


CASES = {
    "typical_run_enter": Case(
        [b'"Disk C: 90% full,\\nplease clean up", Disk monitor'],
        b" Disk monitor",
        "Disk C: 90% full,\nplease clean up",
        "Return",
    ),
    "words_joined_escape": Case([b"Hello,", b"World"], b" World", "Hello", "Escape"),
    "ok_clicked": Case([b"Click, OK"], b" OK", "Click", "click"),
    "close_button": Case([b"Bye, Closing"], b" Closing", "Bye", "window"),
    "usage_when_bare": Case([], USAGE_TITLE, None, "Return"),
    # Only the sole word --help is an option; anything else is a message.
    "help_with_comma_is_a_message": Case([b"--help,"], b"", "--help", "Return"),
    "double_dash_help_is_a_message": Case([b"--", b"--help"], b"", "-- --help", "Escape"),
    # No icon theme anywhere: no information icon, but a box all the same.
    "no_icon_theme": Case([b"No icons, T"], b" T", "No icons", "Return",
                          env={"XDG_DATA_DIRS": "/nonexistent", "XDG_DATA_HOME": "/nonexistent",
                               "HOME": "/nonexistent"}, icons=0),
    "empty_caption": Case([b"Hello"], b"", "Hello", "Return"),
    "empty_caption_after_comma": Case([b"Hello,"], b"", "Hello", "Escape"),
    "markup_shown_verbatim": Case(  # well-formed markup, so nothing falls back to plain text
        [b"<b>bold</b> &amp; &lt;i&gt;, <u>T</u> &lt;"],
        b" <u>T</u> &lt;",
        "<b>bold</b> &amp; &lt;i&gt;",
        "Return",
    ),
    "escapes_tab_and_line_breaks": Case(
        [b'"a\\tb\\nc\\rd", tab\\tkept'], b" tab\\tkept", "a\tb\nc\nd", "Return"
    ),
    "raw_carriage_return_breaks_line": Case(
        [b"one\rtwo\r\nthree, T"], b" T", "one\rtwo\r\nthree", "Return"
    ),
    "invalid_utf8_replaced": Case(
        [b"\xff\xfe ok \xe2\x9c, \xc3x"],
        b" \xef\xbf\xbdx",
        "\ufffd\ufffd ok \ufffd\ufffd",
        "Return",
    ),
    "utf8_unchanged": Case(
        ["Grüße ✓ 😀, Größe ✓".encode()], " Größe ✓".encode(), "Grüße ✓ 😀", "Escape"
    ),
    "many_lines_scroll": Case(
        ["\\n".join(numbered_lines(120)).encode() + b", Layout"],
        b" Layout",
        "\n".join(numbered_lines(120)),
        "Return",
    ),
    "long_text_complete": Case(  # more than the box lays out before it opens
        ["\\n".join(numbered_lines(2000)).encode() + b", Log"],
        b" Log",
        "\n".join(numbered_lines(2000)),
        "Return",
    ),
    "long_word_wraps": Case([LONG_WORD.encode() + b", Layout"], b" Layout", LONG_WORD, "Return",
                            wraps="anywhere"),
    "paragraph_is_wide": Case([PARAGRAPH.encode() + b", Layout"], b" Layout", PARAGRAPH, "Return",
                              wide=True, wraps="blanks"),
    "copy_ctrl_c": Case(COPIED_ARGS, b" Menu & more", COPIED_TEXT, "Return", copy="ctrl+c"),
    "copy_ctrl_insert": Case(COPIED_ARGS, b" Menu & more", COPIED_TEXT, "Return",
                             copy="ctrl+Insert"),
}

NO_DISPLAY_CASE = "no_display"


def check_window_kind(window):
    """A modal dialog with no parent window."""
    transient = run_tool("xprop", "-id", window, "WM_TRANSIENT_FOR").decode()
    if "not found" not in transient:
        fail(f"the box has a parent: {transient.strip()}")
    kind = run_tool("xprop", "-id", window, "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE").decode()
    for atom in ("_NET_WM_WINDOW_TYPE_DIALOG", "_NET_WM_STATE_MODAL"):
        if atom not in kind:
            fail(f"{atom} missing: {kind.strip()}")


def check_box_content(box, case):
    """A dialog named by its title, one OK button, the information icon, the message."""
    if box.window.get_role() not in (box.atspi.Role.DIALOG, box.atspi.Role.FRAME):
        fail(f"the window's role is {box.window.get_role_name()}, not dialog or frame")
    expect_equal("accessible name", box.window.get_name(),
                 case.title.decode(errors="replace"))
    buttons = box.with_role("PUSH_BUTTON")
    expect_equal("buttons", [button.get_name() for button in buttons], ["OK"])
    expect_equal("icons", len(box.with_role("ICON")), case.icons)

    body = body_of(box)
    text = box.text_of(body)
    if case.text is not None:
        text = wait_for_text(box, body, case.text)
    if case.wraps:
        check_wrapped(box.lines_of(body), text, case.wraps)
    else:
        # Line feeds, carriage returns and CR LF pairs each end exactly one line on screen.
        expect_equal("lines on screen", box.lines_of(body), re.split(r"\r\n|\r|\n", text))
    return body, buttons[0], text


def check_wrapped(lines, text, breaks):
    """One paragraph over several lines on screen, each character on one of them."""
    if len(lines) < 2:
        fail(f"the text is not wrapped: {len(lines)} line on screen")
    expect_equal("the lines on screen, joined", "".join(lines), text)
    if breaks == "blanks":
        cut = [line for line in lines[:-1] if not line.endswith(" ")]
        if cut:
            fail(f"{len(cut)} lines end inside a word, the first: {cut[0]!r}")


def geometry_of(window):
    """The window's x, y, width and height on the screen, from the X server."""
    report = run_tool("xwininfo", "-id", window).decode()
    fields = ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height")
    return tuple(int(re.search(rf"^\s*{field}:\s*(-?\d+)", report, re.M).group(1))
                 for field in fields)


def placement_fault(x, y, width, height):
    """What is wrong with a window's place on the screen, or None."""
    if x < 0 or y < 0 or x + width > SCREEN_WIDTH or y + height > SCREEN_HEIGHT:
        return "extends past the screen"
    if abs(2 * x + width - SCREEN_WIDTH) > 2 * CENTRE_TOLERANCE or \
            abs(2 * y + height - SCREEN_HEIGHT) > 2 * CENTRE_TOLERANCE:
        return "is not centred on the screen"
    return None


def check_placement(window, case):
    """Inside the screen and centred on it, once the window has taken its final place."""
    last = None

    def placed():
        nonlocal last
        last = geometry_of(window)
        return placement_fault(*last) is None

    try:
        wait_for("the window's place", placed, SETTLE_TIMEOUT)
    except AssertionError:
        x, y, width, height = last
        fail(f"the window {placement_fault(*last)}: {width}x{height} at {x},{y} "
             f"on {SCREEN_WIDTH}x{SCREEN_HEIGHT}")
    x, y, width, height = last
    if case.wide and width <= height:
        fail(f"the window is not wider than tall: {width}x{height}")


def check_on_screen(box, node, what):
    x, y, width, height = box.extents_of(node)
    if width <= 0 or height <= 0 or x < 0 or y < 0 or \
            x + width > SCREEN_WIDTH or y + height > SCREEN_HEIGHT:
        fail(f"{what} is not on the screen: {width}x{height} at {x},{y}")


def check_parts_shown(box, body, button):
    """The text's visible part and the OK button under it, both on the screen."""
    check_on_screen(box, body, "the text")
    check_on_screen(box, button, "the OK button")
    _, text_y, _, text_height = box.extents_of(body)
    _, button_y, _, _ = box.extents_of(button)
    if button_y < text_y + text_height:
        fail(f"the OK button (top {button_y}) is not under the text "
             f"(bottom {text_y + text_height})")


def copied_box(title, text):
    """What copying a box puts on the clipboard."""
    return f"{RULE}\n{title}\n{RULE}\n{text}\n{RULE}\nOK\n{RULE}\n"


def clipboard_text():
    try:
        result = subprocess.run(["xclip", "-selection", "clipboard", "-o", "-t", "UTF8_STRING"],
                                capture_output=True, timeout=START_TIMEOUT)
    except subprocess.TimeoutExpired:
        return None
    return result.stdout.decode(errors="replace") if result.returncode == 0 else None


def check_copy(case, window, text, tellbox):
    """The key puts the box on the clipboard and leaves the box open."""
    press_key(window, case.copy)
    expected = copied_box(case.title.decode(errors="replace"), text)
    last = None

    def copied():
        nonlocal last
        last = clipboard_text()
        return last == expected

    try:
        wait_for("the clipboard", copied, SETTLE_TIMEOUT)
    except AssertionError:
        fail(f"clipboard after {case.copy}: got {last!r}, expected {expected!r}")
    if tellbox.poll() is not None:
        fail(f"tellbox ended with {tellbox.returncode} after {case.copy}")
    if visible_window_of(tellbox.pid) != window:
        fail(f"the window is gone after {case.copy}")


def press_key(window, key):
    run_tool("xdotool", "windowfocus", "--sync", window)
    run_tool("xdotool", "key", key)


def close_box(case, window, button, box, request_close):
    if case.close in ("Return", "Escape"):
        press_key(window, case.close)
    elif case.close == "click":
        x, y = box.centre_of(button)
        run_tool("xdotool", "mousemove", str(x), str(y), "click", "1")
    elif case.close == "window":
        run_tool(request_close, window)
    else:
        fail(f"unknown way to close: {case.close}")


def run_window_case(case, program, request_close, scratch):
    with Processes() as processes:
        env = start_x_desktop(processes, scratch, SCREEN_WIDTH, SCREEN_HEIGHT)
        use_desktop(env)

        with open(os.path.join(scratch, "stderr"), "w+b") as stderr:
            tellbox = processes.start([program, *case.args], env={**env, **(case.env or {})},
                                      stdout=subprocess.DEVNULL, stderr=stderr)
            window, _ = wait_for_window(tellbox, "tellbox")
            expect_equal("title", title_of(window), case.title)
            check_window_kind(window)
            box = Accessible(tellbox.pid)
            body, button, text = check_box_content(box, case)
            if case.text is None:
                expect_equal("first line", box.lines_of(body)[0], USAGE_FIRST_LINE)
            check_placement(window, case)
            check_parts_shown(box, body, button)
            if case.copy:
                check_copy(case, window, text, tellbox)

            close_box(case, window, button, box, request_close)
            expect_quiet_ok(tellbox, stderr,
                            f"tellbox still runs {EXIT_TIMEOUT} s after {case.close}")


def run_no_display_case(program, scratch):
    env = test_environment(XDG_RUNTIME_DIR=scratch)  # no Wayland socket to be found either
    try:
        result = subprocess.run([program, "Hello, World"], env=env, capture_output=True,
                                timeout=EXIT_TIMEOUT, start_new_session=True)
    except subprocess.TimeoutExpired:
        fail(f"tellbox still runs {EXIT_TIMEOUT} s without a display")
    expect_equal("exit status", result.returncode, 0)
    expect_equal("stdout", result.stdout, b"")
    lines = result.stderr.splitlines(keepends=True)
    if len(lines) != 1 or not lines[0].strip() or not lines[0].endswith(b"\n"):
        fail(f"stderr should be one line: {result.stderr!r}")


def main():
    parsed = driver_options(__doc__.splitlines()[0], [*CASES, NO_DISPLAY_CASE],
                            {"program": "the tellbox to test",
                             "request-close": "the request_close helper"})
    if parsed is None:
        return 0
    options, _ = parsed

    def run(scratch):
        if options.case == NO_DISPLAY_CASE:
            run_no_display_case(options.program, scratch)
        else:
            run_window_case(CASES[options.case], options.program, options.request_close, scratch)

    return run_reporting(options.case, "tellbox-display-test-", run)


if __name__ == "__main__":
    sys.exit(main())
