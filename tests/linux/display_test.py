#!/usr/bin/python3
"""Display tests of the Linux tellbox: one case of the tables below per run.

Each run starts its own Xvfb (on a free display, found with -displayfd) and its own
session bus, so runs can go in parallel. It starts tellbox there, waits for its window,
reads the title back from the X server and the box's parts over the accessibility bus,
and checks that the window lies centred inside the screen, the text and the OK button
under it on screen. A case may copy the box with a key and read the clipboard back.
Then it closes the box the case's way and checks the exit status (0: answered) and an
empty stderr; a case whose box ends unanswered (the X server ends, the client is killed,
the window is destroyed) checks status 1 and the one line on stderr that says so. A
case may also set the screen's size, GDK's scale, a user style sheet, a locale made
for the run with localedef, a second keyboard layout, a key held down from before the
box opened, or hide and show the box again before it is read. The no_display case
runs tellbox with no display at all.

    display_test.py --list
    display_test.py --program PATH --request-close PATH CASE
"""

import os
import re
import signal
import subprocess
import sys
import time
from dataclasses import dataclass, field
from typing import Optional

import usage
from desktop import (EXIT_TIMEOUT, SETTLE_TIMEOUT, START_TIMEOUT, Accessible, Processes,
                     body_of, expect_alert, expect_equal, expect_quiet_ok, fail, numbered_lines,
                     run_driver, run_tool, signal_group, start_x_desktop, test_environment,
                     title_of, use_desktop, visible_window_of, wait_for, wait_for_text,
                     wait_for_window)

SCREEN = (1024, 768)  # without a window manager, the work area
CENTRE_TOLERANCE = 3  # pixels: halving odd sizes, nothing more
HELD_KEY_WAIT = 0.5  # seconds for the box to act on a held key's repeats, were it to
REMAP_WAIT = 0.5  # seconds for the box to act on being shown again, were it to

# The one line on stderr of a box that ended unanswered, by the way it ended.
LOST_DISPLAY = b"tellbox: lost the connection to the display\n"
DESTROYED = b"tellbox: the box's window was destroyed before it was answered\n"
UNANSWERED = {"server_ends": LOST_DISPLAY, "client_killed": LOST_DISPLAY,
              "destroyed": DESTROYED}
RULE = "-" * 27  # the lines around each part of a copied box
SYSTEM_LOCALES = ("C.UTF-8",)  # the rest are made for the run


LONG_WORD = "abcdefghij" * 200  # 2,000 bytes, no blank to break at
PARAGRAPH = ("Tellbox joins the words of its command line and takes the text up to the "
             "first comma as the message; the rest becomes the title of the box. ") * 9
PARAGRAPH = PARAGRAPH[:1000]  # prose without a comma, 1,000 bytes
COPIED_ARGS = [b'"Fish & chips, <b>hot</b>,\\nserved", Menu & more']
COPIED_TEXT = "Fish & chips, <b>hot</b>,\nserved"
LONG_PARAGRAPH = (PARAGRAPH * 4)[:4000]
UNBROKEN_RUN = "0123456789" * 10_000  # 100,000 bytes with no break point
HEX_DUMP = bytes(range(256)).hex() * 32  # 16,384 hex digits
LOG_2000 = "\n".join(numbered_lines(2000))
WIDER_THAN_TALL = "wider than tall"


# Each kind of case below is a kind of row: the words after the program name (bytes),
# the window's title (bytes, exactly), the text shown (exactly), and what the case
# checks besides. Every case also checks the window's kind, the icon, the OK button, that
# the window is centred inside the screen and the text and OK under it on screen, and
# that closing the box the case's way ends tellbox with status 0 and nothing on stderr.

@dataclass(frozen=True)
class Shown:
    """The text line by line as written (a line feed, a carriage return or both end a
    line), closed with Return, Escape, space, click (on OK) or window (the close button's
    request)."""
    args: list
    title: bytes
    text: str
    close: str = "Return"

    breaks = None  # one paragraph wrapped over lines: broken at "blanks" or "anywhere"
    screen = SCREEN  # width and height
    scale = 1  # GDK_SCALE
    icons = 1  # information icons shown

    def environment(self, scratch):
        """More environment for tellbox alone."""
        return {}

    def before_box(self):
        """What the desktop does before tellbox starts."""

    def before_reading(self, window, box):
        """What happens to the box before it is read."""

    def check_lines(self, lines, text):
        if self.breaks:
            check_wrapped(lines, text, self.breaks)
        else:
            expect_equal("lines on screen", lines, re.split(r"\r\n|\r|\n", text))

    def check_size(self, width, height):
        """The window's size, once it is placed."""

    def while_open(self, window, text, tellbox):
        """What the case does with the box open, once it is read."""

    def end(self, window, button, box, request_close, processes, tellbox, stderr):
        close_box(self.close, window, button, box, request_close)
        expect_quiet_ok(tellbox, stderr,
                        f"tellbox still runs {EXIT_TIMEOUT} s after {self.close}")


@dataclass(frozen=True)
class InLocale(Shown):
    """Read in the locale LC_ALL names (language_TERRITORY.CHARSET; made for the run
    with localedef unless the system has it)."""
    locale: str = ""

    def environment(self, scratch):
        return locale_environment(self.locale, scratch)


@dataclass(frozen=True)
class IconsShown(Shown):
    """So many information icons, with this environment."""
    env: dict = field(default_factory=dict)
    icons: int = 1

    def environment(self, scratch):
        return self.env


@dataclass(frozen=True)
class Wrapped(Shown):
    """One paragraph over several lines on screen, broken at "blanks" or "anywhere"."""
    breaks: str = "blanks"


@dataclass(frozen=True)
class Fitted(Shown):
    """On a screen of this size and at this GDK_SCALE, wrapped as breaks says (None: line
    by line as written)."""
    breaks: Optional[str] = None
    screen: tuple = SCREEN
    scale: int = 1

    def environment(self, scratch):
        return {"GDK_SCALE": str(self.scale)} if self.scale != 1 else {}


@dataclass(frozen=True)
class Sized(Shown):
    """A window from the least to the most wide given, or WIDER_THAN_TALL; wrapped as
    breaks says (None: line by line as written), with the user's gtk.css css."""
    width: object = None
    breaks: Optional[str] = None
    css: Optional[str] = None

    def environment(self, scratch):
        return {"XDG_CONFIG_HOME": user_style(self.css, scratch)} if self.css else {}

    def check_size(self, width, height):
        if self.width == WIDER_THAN_TALL:
            if width <= height:
                fail(f"the window is not wider than tall: {width}x{height}")
        elif self.width and not self.width[0] <= width <= self.width[1]:
            fail(f"the window is {width} wide, not from {self.width[0]} to {self.width[1]}")


@dataclass(frozen=True)
class Copied(Shown):
    """The key copies the box to the clipboard and leaves it open; with layouts, a keymap
    of those whose second one's group is locked; shown_again times hidden and shown
    again before it is read."""
    key: str = "ctrl+c"
    layouts: Optional[str] = None
    shown_again: int = 0

    def before_box(self):
        if self.layouts:
            use_second_layout(self.layouts)

    def before_reading(self, window, box):
        if self.shown_again:
            show_again(window, box, self.text, self.shown_again)

    def while_open(self, window, text, tellbox):
        check_copy(self.key, self.title, window, text, tellbox)


@dataclass(frozen=True)
class Held(Shown):
    """The key, held down since before the box opened, leaves the box open."""
    key: str = "Return"

    def before_box(self):
        run_tool("xdotool", "keydown", self.key)

    def while_open(self, window, text, tellbox):
        check_held_key_ignored(window, tellbox, self.key)


@dataclass(frozen=True)
class Unanswered(Shown):
    """The box ends unanswered as ending says (one of UNANSWERED): status 1 and the one
    line on stderr that says so."""
    ending: str = ""

    def end(self, window, button, box, request_close, processes, tellbox, stderr):
        end_unanswered(self.ending, window, request_close, processes)
        expect_unanswered(tellbox, stderr, UNANSWERED[self.ending])


# What the box shows, line by line, and the ways to answer it.
SHOWN = {
    "typical_run_enter": Shown(
        [b'"Disk C: 90% full,\\nplease clean up", Disk monitor'],
        b" Disk monitor",
        "Disk C: 90% full,\nplease clean up",
        "Return",
    ),
    "words_joined_escape": Shown([b"Hello,", b"World"], b" World", "Hello", "Escape"),
    "ok_clicked": Shown([b"Click, OK"], b" OK", "Click", "click"),
    "space_on_ok": Shown([b"Space, OK"], b" OK", "Space", "space"),
    "close_button": Shown([b"Bye, Closing"], b" Closing", "Bye", "window"),
    "usage_when_bare": Shown([], usage.CAPTION.encode(), usage.TEXT),
    # Only the sole word --help is an option; anything else is a message.
    "help_with_comma_is_a_message": Shown([b"--help,"], b"", "--help"),
    "double_dash_help_is_a_message": Shown([b"--", b"--help"], b"", "-- --help", "Escape"),
    "empty_caption": Shown([b"Hello"], b"", "Hello"),
    "empty_caption_after_comma": Shown([b"Hello,"], b"", "Hello", "Escape"),
    "markup_shown_verbatim": Shown(  # well-formed markup, so nothing falls back to plain text
        [b"<b>bold</b> &amp; &lt;i&gt;, <u>T</u> &lt;"],
        b" <u>T</u> &lt;",
        "<b>bold</b> &amp; &lt;i&gt;",
    ),
    "escapes_tab_and_line_breaks": Shown(
        [b'"a\\tb\\nc\\rd", tab\\tkept'], b" tab\\tkept", "a\tb\nc\nd"
    ),
    "raw_carriage_return_breaks_line": Shown(
        [b"one\rtwo\r\nthree, T"], b" T", "one\rtwo\r\nthree"
    ),
    "utf8_unchanged": Shown(
        ["Grüße ✓ 😀, Größe ✓".encode()], " Größe ✓".encode(), "Grüße ✓ 😀", "Escape"
    ),
    "many_lines_scroll": Shown(
        ["\\n".join(numbered_lines(120)).encode() + b", Layout"],
        b" Layout",
        "\n".join(numbered_lines(120)),
    ),
    "long_text_complete": Shown(  # more than the box lays out before it opens
        ["\\n".join(numbered_lines(2000)).encode() + b", Log"],
        b" Log",
        "\n".join(numbered_lines(2000)),
    ),
}

# The bytes read in a locale's character set.
IN_LOCALES = {
    # Bytes that are not UTF-8, in a UTF-8 locale: Windows-1252, its gaps replaced.
    "invalid_utf8_read_as_windows_1252": InLocale(
        [b"\xff\xfe ok \xe2\x9c \x93Caf\xe9\x94 \x80 \x81, \xc3x \x85"],
        " Ãx …".encode(),
        "ÿþ ok âœ “Café” € \ufffd",
        locale="C.UTF-8",
    ),
    # A locale's own character set, for text and title alike.
    "latin1_locale": InLocale([b"Caf\xe9 cr\xe8me, \xc9t\xe9"], " Été".encode(), "Café crème",
                              locale="en_US.ISO-8859-1"),
    "koi8r_locale": InLocale(["Привет, мир".encode("koi8_r")], " мир".encode(), "Привет",
                             locale="ru_RU.KOI8-R"),
}

# The information icon, where there is one to be found.
ICONS = {
    # No icon theme anywhere: no information icon, but a box all the same.
    "no_icon_theme": IconsShown([b"No icons, T"], b" T", "No icons",
                                env={"XDG_DATA_DIRS": "/nonexistent",
                                     "XDG_DATA_HOME": "/nonexistent", "HOME": "/nonexistent"},
                                icons=0),
}

# Long lines wrapped: runs without a break point wrap at characters, at once, and the
# box ends at once; whatever cannot fit scrolls, across if it must, with OK on the screen.
WRAPPED = {
    "long_word_wraps": Wrapped([LONG_WORD.encode() + b", Layout"], b" Layout", LONG_WORD,
                               breaks="anywhere"),
    "unbroken_run_wraps": Wrapped([UNBROKEN_RUN.encode() + b", Run"], b" Run", UNBROKEN_RUN,
                                  breaks="anywhere"),
    "hex_dump_wraps": Wrapped([HEX_DUMP.encode() + b", Dump"], b" Dump", HEX_DUMP, "Escape",
                              breaks="anywhere"),
    "tab_run_scrolls_across": Wrapped(["\\t".encode() * 300 + b"end, Tabs"], b" Tabs",
                                      "\t" * 300 + "end", breaks="anywhere"),
}

# Small and scaled screens: the box inside them, its text and OK on them.
FITTED = {
    "paragraph_on_320x240": Fitted([LONG_PARAGRAPH.encode() + b", Small"], b" Small",
                                   LONG_PARAGRAPH, breaks="blanks", screen=(320, 240)),
    "lines_on_320x240": Fitted(["\\n".join(numbered_lines(120)).encode() + b", Small"], b" Small",
                               "\n".join(numbered_lines(120)), screen=(320, 240)),
    "paragraph_at_scale_2_on_640x480": Fitted(
        [LONG_PARAGRAPH.encode() + b", Scaled"], b" Scaled", LONG_PARAGRAPH,
        breaks="blanks", screen=(640, 480), scale=2),
    "paragraph_at_scale_3_on_1024x768": Fitted(
        [LONG_PARAGRAPH.encode() + b", Scaled"], b" Scaled", LONG_PARAGRAPH,
        breaks="blanks", scale=3),
}

# The window's width, from its text, its title and the user's style.
SIZED = {
    "paragraph_is_wide": Sized([PARAGRAPH.encode() + b", Layout"], b" Layout", PARAGRAPH,
                               width=WIDER_THAN_TALL, breaks="blanks"),
    "very_large_font": Sized([PARAGRAPH.encode() + b", Large"], b" Large", PARAGRAPH,
                             breaks="blanks", css="* { font-size: 64px; }"),
    # Measured in its window, with the font a rule for the text in a window gives it.
    "font_from_ancestors_rule": Sized([PARAGRAPH.encode() + b", Styled"], b" Styled", PARAGRAPH,
                                      width=WIDER_THAN_TALL, breaks="blanks",
                                      css="window textview { font-size: 40px; }"),
    # As wide as its title needs, up to three quarters of the screen.
    "title_widens_box": Sized([b"Done, Nightly backup of the accounts server"],
                              b" Nightly backup of the accounts server", "Done",
                              width=(300, 768)),
    "long_title_stops_at_three_quarters": Sized(
        [b"Done," + b" Nightly backup" * 30], b" Nightly backup" * 30, "Done", "Escape",
        width=(700, 769)),
}

# Copying the box.
COPIED = {
    "copy_ctrl_c": Copied(COPIED_ARGS, b" Menu & more", COPIED_TEXT, key="ctrl+c"),
    "copy_ctrl_insert": Copied(COPIED_ARGS, b" Menu & more", COPIED_TEXT, key="ctrl+Insert"),
    # Ctrl+C is the key, whichever layout is active.
    "copy_ctrl_c_in_a_second_layout": Copied(COPIED_ARGS, b" Menu & more", COPIED_TEXT,
                                             key="ctrl+Cyrillic_es", layouts="us,ru"),
    # The tail of a long text goes in once, however often the box is shown.
    "long_text_shown_again": Copied([LOG_2000.encode() + b", Log"], b" Log", LOG_2000,
                                    key="ctrl+c", shown_again=2),
}

# Keys that are no answer.
HELD = {
    # A key held down since before the box opened (an Enter from the terminal, repeated)
    # is no answer; a press that begins in the box is.
    "held_enter_is_no_answer": Held([b"Held, Keys"], b" Keys", "Held", key="Return"),
}

# No answer: status 1 and one line on stderr.
ENDED_UNANSWERED = {
    "x_server_ends": Unanswered([b"Gone, Server"], b" Server", "Gone", ending="server_ends"),
    "client_killed": Unanswered([b"Gone, Killed"], b" Killed", "Gone", ending="client_killed"),
    "window_destroyed": Unanswered([b"Gone, Destroyed"], b" Destroyed", "Gone",
                                   ending="destroyed"),
}

# Without any display: tellbox ends at once, status 1, one line on stderr.
NO_DISPLAY = "no display"

TABLES = (SHOWN, IN_LOCALES, ICONS, WRAPPED, FITTED, SIZED, COPIED, HELD, ENDED_UNANSWERED)


def all_cases():
    """Every window case by name, from all the tables; a name stands in one only."""
    cases = {}
    for table in TABLES:
        twice = cases.keys() & table.keys()
        if twice:
            raise SystemExit(f"cases in two tables: {sorted(twice)}")
        cases.update(table)
    cases["no_display"] = NO_DISPLAY
    return cases


CASES = all_cases()


def check_window_kind(window):
    """A modal dialog with no parent window, whose frame offers moving and closing only."""
    transient = run_tool("xprop", "-id", window, "WM_TRANSIENT_FOR").decode()
    if "not found" not in transient:
        fail(f"the box has a parent: {transient.strip()}")
    kind = run_tool("xprop", "-id", window, "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE").decode()
    for atom in ("_NET_WM_WINDOW_TYPE_DIALOG", "_NET_WM_STATE_MODAL"):
        if atom not in kind:
            fail(f"{atom} missing: {kind.strip()}")
    # Motif hints: flags (functions, decorations), functions MOVE and CLOSE, decorations
    # BORDER and TITLE.
    hints = run_tool("xprop", "-id", window, "_MOTIF_WM_HINTS").decode()
    fields = [int(field, 0) for field in re.findall(r"0x[0-9a-f]+|\d+", hints.partition("=")[2])]
    if len(fields) < 3 or fields[0] & 1 == 0 or fields[1] != 0x24:
        fail(f"the window offers more than moving and closing: {hints.strip()}")


def check_box_content(box, case):
    """An alert named by its title, described by its message, one OK button, the
    information icon, the message."""
    buttons = box.with_role("PUSH_BUTTON")
    expect_equal("buttons", [button.get_name() for button in buttons], ["OK"])
    expect_equal("icons", len(box.with_role("ICON")), case.icons)

    body = body_of(box)
    text = wait_for_text(box, body, case.text)
    expect_alert(box, case.title.decode(errors="replace"), text)
    case.check_lines(box.lines_of(body), text)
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


def placement_fault(screen, x, y, width, height):
    """What is wrong with a window's place on the screen, or None."""
    screen_width, screen_height = screen
    if x < 0 or y < 0 or x + width > screen_width or y + height > screen_height:
        return "extends past the screen"
    if abs(2 * x + width - screen_width) > 2 * CENTRE_TOLERANCE or \
            abs(2 * y + height - screen_height) > 2 * CENTRE_TOLERANCE:
        return "is not centred on the screen"
    return None


def check_placement(window, case):
    """Inside the screen and centred on it, once the window has taken its final place."""
    last = None

    def placed():
        nonlocal last
        last = geometry_of(window)
        return placement_fault(case.screen, *last) is None

    try:
        wait_for("the window's place", placed, SETTLE_TIMEOUT)
    except AssertionError:
        x, y, width, height = last
        fail(f"the window {placement_fault(case.screen, *last)}: {width}x{height} at {x},{y} "
             f"on {case.screen[0]}x{case.screen[1]}")
    _, _, width, height = last
    case.check_size(width, height)


def check_on_screen(box, node, what, case):
    """On the screen, in GTK's own pixels (at GDK_SCALE 2, two of the screen's each way)."""
    x, y, width, height = box.extents_of(node)
    screen_width, screen_height = (size // case.scale for size in case.screen)
    if width <= 0 or height <= 0 or x < 0 or y < 0 or \
            x + width > screen_width or y + height > screen_height:
        fail(f"{what} is not on the screen: {width}x{height} at {x},{y}")


def check_parts_shown(box, body, button, case):
    """The text's visible part and the OK button under it, both on the screen."""
    check_on_screen(box, body, "the text", case)
    check_on_screen(box, button, "the OK button", case)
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


def check_copy(key, title, window, text, tellbox):
    """The key puts the box on the clipboard and leaves the box open."""
    press_key(window, key)
    expected = copied_box(title.decode(errors="replace"), text)
    last = None

    def copied():
        nonlocal last
        last = clipboard_text()
        return last == expected

    try:
        wait_for("the clipboard", copied, SETTLE_TIMEOUT)
    except AssertionError:
        fail(f"clipboard after {key}: got {last!r}, expected {expected!r}")
    if tellbox.poll() is not None:
        fail(f"tellbox ended with {tellbox.returncode} after {key}")
    if visible_window_of(tellbox.pid) != window:
        fail(f"the window is gone after {key}")


def press_key(window, key):
    run_tool("xdotool", "windowfocus", "--sync", window)
    run_tool("xdotool", "key", key)


def check_held_key_ignored(window, tellbox, key):
    """The box stays open while the key, held since before it opened, repeats; then the
    key is released."""
    run_tool("xdotool", "windowfocus", "--sync", window)
    for _ in range(2):  # a held key repeats: presses without releases
        run_tool("xdotool", "keydown", key)
    time.sleep(HELD_KEY_WAIT)
    if tellbox.poll() is not None:
        fail(f"tellbox ended with {tellbox.returncode} on the held {key}'s repeats")
    run_tool("xdotool", "keyup", key)


def show_again(window, box, text, times):
    """Once the whole text is in, hides and shows the box so many times."""
    wait_for_text(box, body_of(box), text)
    for _ in range(times):
        run_tool("xdotool", "windowunmap", "--sync", window)
        run_tool("xdotool", "windowmap", "--sync", window)
    time.sleep(REMAP_WAIT)


def use_second_layout(layouts):
    """Loads a keymap with these layouts and locks the second one's group (Caps Lock
    switches groups in it)."""
    keymap = run_tool("setxkbmap", "-layout", layouts, "-option", "grp:caps_toggle", "-print")
    path = os.path.join(os.environ["XDG_RUNTIME_DIR"], "keymap.xkb")
    with open(path, "wb") as file:
        file.write(keymap)
    run_tool("xkbcomp", "-w0", path, os.environ["DISPLAY"])
    run_tool("xdotool", "key", "Caps_Lock")


def make_locale(name, scratch):
    """The locale name (language_TERRITORY.CHARSET) in a directory of the run's own, for
    LOCPATH."""
    locales = os.path.join(scratch, "locales")
    os.makedirs(locales)
    source, _, charset = name.partition(".")
    run_tool("localedef", "--no-archive", "-i", source, "-f", charset,
             os.path.join(locales, name))
    return locales


def user_style(css, scratch):
    """A configuration directory, for XDG_CONFIG_HOME, whose gtk.css is css."""
    config = os.path.join(scratch, "config")
    os.makedirs(os.path.join(config, "gtk-3.0"))
    with open(os.path.join(config, "gtk-3.0", "gtk.css"), "w") as file:
        file.write(css)
    return config


def locale_environment(locale, scratch):
    """LC_ALL for the locale, and LOCPATH where it was made unless the system has it."""
    if locale in SYSTEM_LOCALES:
        return {"LC_ALL": locale}
    return {"LOCPATH": make_locale(locale, scratch), "LC_ALL": locale}


def end_unanswered(ending, window, request_close, processes):
    if ending == "server_ends":
        signal_group(processes.started[0], signal.SIGTERM)  # the Xvfb, started first
    elif ending == "client_killed":
        run_tool("xdotool", "windowkill", window)
    elif ending == "destroyed":
        run_tool(request_close, "--destroy", window)
    else:
        fail(f"unknown way to end the box: {ending}")


def expect_unanswered(process, stderr, line):
    """The process ends within EXIT_TIMEOUT with status 1 and line on stderr."""
    try:
        status = process.wait(EXIT_TIMEOUT)
    except subprocess.TimeoutExpired:
        fail(f"tellbox still runs {EXIT_TIMEOUT} s after its box ended unanswered")
    stderr.seek(0)
    expect_equal("exit status and stderr", (status, stderr.read()), (1, line))


def close_box(close, window, button, box, request_close):
    if close in ("Return", "Escape", "space"):  # OK has the focus
        press_key(window, close)
    elif close == "click":
        x, y = box.centre_of(button)
        run_tool("xdotool", "mousemove", str(x), str(y), "click", "1")
    elif close == "window":
        run_tool(request_close, window)
    else:
        fail(f"unknown way to close: {close}")


def run_window_case(case, program, request_close, scratch):
    with Processes() as processes:
        env = start_x_desktop(processes, scratch, *case.screen)
        use_desktop(env)
        case.before_box()

        with open(os.path.join(scratch, "stderr"), "w+b") as stderr:
            tellbox = processes.start([program, *case.args],
                                      env={**env, **case.environment(scratch)},
                                      stdout=subprocess.DEVNULL, stderr=stderr)
            window, _ = wait_for_window(tellbox, "tellbox")
            expect_equal("title", title_of(window), case.title)
            check_window_kind(window)
            box = Accessible(tellbox.pid)
            case.before_reading(window, box)
            body, button, text = check_box_content(box, case)
            check_placement(window, case)
            check_parts_shown(box, body, button, case)
            case.while_open(window, text, tellbox)
            case.end(window, button, box, request_close, processes, tellbox, stderr)


def run_no_display_case(program, scratch):
    env = test_environment(XDG_RUNTIME_DIR=scratch)  # no Wayland socket to be found either
    try:
        result = subprocess.run([program, "Hello, World"], env=env, capture_output=True,
                                timeout=EXIT_TIMEOUT, start_new_session=True)
    except subprocess.TimeoutExpired:
        fail(f"tellbox still runs {EXIT_TIMEOUT} s without a display")
    expect_equal("exit status", result.returncode, 1)
    expect_equal("stdout", result.stdout, b"")
    lines = result.stderr.splitlines(keepends=True)
    if len(lines) != 1 or not lines[0].strip() or not lines[0].endswith(b"\n"):
        fail(f"stderr should be one line: {result.stderr!r}")


def run_case(case, options, scratch):
    if case is NO_DISPLAY:
        run_no_display_case(options.program, scratch)
    else:
        run_window_case(case, options.program, options.request_close, scratch)


if __name__ == "__main__":
    sys.exit(run_driver(__doc__, CASES, {"program": "the tellbox to test",
                                         "request-close": "the request_close helper"}, run_case))
