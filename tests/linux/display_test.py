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

import argparse
import os
import re
import select
import signal
import subprocess
import sys
import tempfile
import time
from typing import NamedTuple, Optional

USAGE_TITLE = b"Tellbox V1.03 expects message-comma-title."
USAGE_FIRST_LINE = "Syntax is  :-  'Tellbox message text, Title Caption'"
IDOK = 1

START_TIMEOUT = 15.0  # Xvfb, the bus, the window: generous, for loaded machines
EXIT_TIMEOUT = 10.0  # from closing the box to the end of the process
SETTLE_TIMEOUT = 10.0  # for the window's final place, and for the clipboard to answer
POLL_INTERVAL = 0.02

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


def numbered_lines(count):
    return [f"line {number}" for number in range(1, count + 1)]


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


def fail(message):
    raise AssertionError(message)


def expect_equal(what, actual, expected):
    if actual == expected:
        return
    if isinstance(actual, str) and isinstance(expected, str) and len(actual + expected) > 400:
        at = next((i for i, pair in enumerate(zip(actual, expected)) if pair[0] != pair[1]),
                  min(len(actual), len(expected)))
        fail(f"{what}: {len(actual)} characters, expected {len(expected)}; from offset {at} "
             f"got {actual[at:at + 60]!r}, expected {expected[at:at + 60]!r}")
    fail(f"{what}: got {actual!r}, expected {expected!r}")


def wait_for(what, probe, timeout=START_TIMEOUT):
    """Calls probe until it returns something true; fails after timeout seconds."""
    deadline = time.monotonic() + timeout
    while True:
        result = probe()
        if result:
            return result
        if time.monotonic() > deadline:
            fail(f"timed out waiting for {what}")
        time.sleep(POLL_INTERVAL)


def read_line_from(fd, what):
    """One line that a starting server writes to fd, within START_TIMEOUT."""
    data = b""
    deadline = time.monotonic() + START_TIMEOUT
    while not data.endswith(b"\n"):
        ready, _, _ = select.select([fd], [], [], max(0.0, deadline - time.monotonic()))
        if not ready:
            fail(f"timed out waiting for {what}")
        chunk = os.read(fd, 256)
        if not chunk:
            fail(f"{what}: the server ended before it was ready")
        data += chunk
    return data.decode().strip()


class Processes:
    """Started processes, each in a session of its own; all are killed on exit, and
    by the kernel should this driver die first."""

    def __init__(self):
        self.started = []

    def start(self, command, **options):
        command = ["setpriv", "--pdeathsig", "KILL", "--", *command]
        process = subprocess.Popen(command, start_new_session=True, **options)
        self.started.append(process)
        return process

    def start_reporting(self, command, what, **options):
        """Starts a server that writes one line to a pipe when ready; returns that line."""
        read_end, write_end = os.pipe()
        try:
            command = [word.replace("{fd}", str(write_end)) for word in command]
            self.start(command, pass_fds=(write_end,), stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, **options)
            os.close(write_end)
            write_end = -1
            return read_line_from(read_end, what)
        finally:
            os.close(read_end)
            if write_end >= 0:
                os.close(write_end)

    def __enter__(self):
        return self

    def __exit__(self, *exception):
        for process in reversed(self.started):
            try:
                os.killpg(process.pid, signal.SIGKILL)  # the whole group: bus services too
            except ProcessLookupError:
                pass
            process.wait()


def run_tool(*command):
    """Runs an X tool to its end; returns its stdout."""
    result = subprocess.run(command, capture_output=True, timeout=START_TIMEOUT)
    if result.returncode != 0:
        fail(f"{command[0]} failed: {result.stderr.decode(errors='replace').strip()}")
    return result.stdout


def visible_window_of(pid):
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)],
                           capture_output=True, timeout=START_TIMEOUT)
    windows = found.stdout.split()
    return windows[0].decode() if found.returncode == 0 and windows else None


def title_of(window):
    name = run_tool("xdotool", "getwindowname", window)
    expect_equal("getwindowname ends with a line feed", name[-1:], b"\n")
    # A title that is set, even to "", is a _NET_WM_NAME property; a missing one is not found.
    net_name = run_tool("xprop", "-id", window, "-notype", "_NET_WM_NAME").decode()
    if not net_name.startswith("_NET_WM_NAME = "):
        fail(f"the window has no _NET_WM_NAME: {net_name.strip()}")
    return name[:-1]


def check_window_kind(window):
    """A modal dialog with no parent window."""
    transient = run_tool("xprop", "-id", window, "WM_TRANSIENT_FOR").decode()
    if "not found" not in transient:
        fail(f"the box has a parent: {transient.strip()}")
    kind = run_tool("xprop", "-id", window, "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE").decode()
    for atom in ("_NET_WM_WINDOW_TYPE_DIALOG", "_NET_WM_STATE_MODAL"):
        if atom not in kind:
            fail(f"{atom} missing: {kind.strip()}")


class Accessible:
    """The box as the accessibility bus describes it."""

    def __init__(self, pid):
        import gi  # only now: the session bus address must be in the environment first

        gi.require_version("Atspi", "2.0")
        from gi.repository import Atspi

        self.atspi = Atspi
        self.application = wait_for("the box on the accessibility bus",
                                    lambda: self.find_application(pid))
        self.window = self.application.get_child_at_index(0)

    def find_application(self, pid):
        desktop = self.atspi.get_desktop(0)
        desktop.clear_cache()
        for i in range(desktop.get_child_count()):
            application = desktop.get_child_at_index(i)
            if application is not None and application.get_process_id() == pid:
                if self.with_role("PUSH_BUTTON", application):
                    return application
        return None

    def with_role(self, role, node=None):
        node = node or self.application
        wanted = getattr(self.atspi.Role, role)
        found = [node] if node.get_role() == wanted else []
        for i in range(node.get_child_count()):
            found += self.with_role(role, node.get_child_at_index(i))
        return found

    def text_of(self, label):
        text = self.atspi.Text
        return text.get_text(label, 0, text.get_character_count(label))

    def lines_of(self, label):
        """The label's text as laid out, line by line, with line ends removed."""
        text, lines, offset = self.atspi.Text, [], 0
        while offset < text.get_character_count(label):
            line = text.get_string_at_offset(label, offset, self.atspi.TextGranularity.LINE)
            if line.end_offset <= offset:
                fail(f"no progress through the lines at offset {offset}")
            lines.append(line.content.rstrip("\r\n"))
            offset = line.end_offset
        return lines

    def extents_of(self, node):
        box = self.atspi.Component.get_extents(node, self.atspi.CoordType.SCREEN)
        return box.x, box.y, box.width, box.height

    def centre_of(self, node):
        x, y, width, height = self.extents_of(node)
        return x + width // 2, y + height // 2

    def activate(self, node, action_name):
        """Runs the node's action of that name, as a screen reader would."""
        action = self.atspi.Action
        names = [action.get_action_name(node, i) for i in range(action.get_n_actions(node))]
        if action_name not in names:
            fail(f"no action {action_name!r} among {names}")
        if not action.do_action(node, names.index(action_name)):
            fail(f"the action {action_name!r} failed")


def body_of(box):
    """The message: a text view (role TEXT), or a label in older boxes."""
    for role in ("TEXT", "LABEL"):
        found = box.with_role(role)
        if found:
            return found[0]
    fail("the box shows no text")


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


def wait_for_text(box, body, expected):
    """The body's text once it is all there: a long one may come in parts."""
    last = None

    def complete():
        nonlocal last
        last = box.text_of(body)
        return last == expected

    try:
        wait_for("the whole text", complete, SETTLE_TIMEOUT)
    except AssertionError:
        expect_equal("text", last, expected)
    return last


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


def test_environment(**extra):
    """The program's environment: nothing from the desktop the tests happen to run on."""
    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS",
                        "AT_SPI_BUS_ADDRESS", "NO_AT_BRIDGE", "GDK_BACKEND")}
    # GTK's own allocations outlive the process on purpose; only ASan's other checks apply.
    env["ASAN_OPTIONS"] = "detect_leaks=0"
    env.update(extra)
    return env


def run_window_case(case, program, request_close, scratch):
    with Processes() as processes:
        display = ":" + processes.start_reporting(
            ["Xvfb", "-displayfd", "{fd}", "-nolisten", "tcp", "-noreset",
             "-screen", "0", f"{SCREEN_WIDTH}x{SCREEN_HEIGHT}x24"], "Xvfb")
        # The bus starts the accessibility services, which keep their sockets in
        # XDG_RUNTIME_DIR: a directory of this test's own, so parallel tests stay apart.
        env = test_environment(DISPLAY=display, GDK_BACKEND="x11", XDG_RUNTIME_DIR=scratch)
        env["DBUS_SESSION_BUS_ADDRESS"] = processes.start_reporting(
            ["dbus-daemon", "--session", "--nofork", "--print-address={fd}"], "dbus-daemon",
            env=env)
        os.environ.update(env)  # for the accessibility client in this process

        with open(os.path.join(scratch, "stderr"), "w+b") as stderr:
            tellbox = processes.start([program, *case.args], env={**env, **(case.env or {})},
                                      stdout=subprocess.DEVNULL, stderr=stderr)

            def window_or_early_exit():
                if tellbox.poll() is not None:
                    fail(f"tellbox ended with {tellbox.returncode} before showing a window")
                return visible_window_of(tellbox.pid)

            window = wait_for("the window", window_or_early_exit)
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


def expect_quiet_ok(process, stderr, still_running):
    """The process ends within EXIT_TIMEOUT with OK's status, having written nothing to
    the file stderr; still_running says what failed otherwise."""
    try:
        status = process.wait(EXIT_TIMEOUT)
    except subprocess.TimeoutExpired:
        fail(still_running)
    expect_equal("exit status", status, IDOK)
    stderr.seek(0)
    expect_equal("stderr", stderr.read(), b"")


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


def run_reporting(case, prefix, run):
    """Runs run(scratch) in a scratch directory of its own; prints ok or FAIL for case
    and returns the exit status."""
    with tempfile.TemporaryDirectory(prefix=prefix) as scratch:
        try:
            run(scratch)
        except AssertionError as failure:
            print(f"FAIL {case}: {failure}", file=sys.stderr)
            return 1
    print(f"ok {case}")
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--list", action="store_true", help="print the case names")
    parser.add_argument("--program", help="the tellbox to test")
    parser.add_argument("--request-close", help="the request_close helper")
    parser.add_argument("case", nargs="?", choices=[*CASES, NO_DISPLAY_CASE])
    options = parser.parse_args()
    if options.list:
        print(";".join([*CASES, NO_DISPLAY_CASE]))
        return 0
    if not (options.case and options.program and options.request_close):
        parser.error("--program, --request-close and a case are needed")

    def run(scratch):
        if options.case == NO_DISPLAY_CASE:
            run_no_display_case(options.program, scratch)
        else:
            run_window_case(CASES[options.case], options.program, options.request_close, scratch)

    return run_reporting(options.case, "tellbox-display-test-", run)


if __name__ == "__main__":
    sys.exit(main())
