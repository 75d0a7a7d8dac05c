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
for the run with localedef, keyboard layouts, a key held down from before the box
opened, or hide and show the box again before it is read. The cases without a window
run tellbox with no display at all, or with one that does not answer or refuses it.
The hostile starts stop the X server at the moment the box asks a window manager for
its frame, cut the connection through a proxy after so many of the server's reads,
block SIGALRM in the parent, close stderr, send SIGALRM to a box on the screen, or slow
the display down under a window manager that never tells the frame.

    display_test.py --list
    display_test.py --program PATH --request-close PATH --silent-frame-manager PATH CASE
"""

import os
import re
import resource
import secrets
import signal
import subprocess
import sys
import time
from dataclasses import dataclass, field
from typing import Optional

import endings
import usage
from struts import BOTTOM_STRUT, STRUT_WINDOWS, TOP_STRUT
from xlib_script import XLIB_SCRIPT_START
from x_proxy import XProxy
from desktop import (EXIT_TIMEOUT, SETTLE_TIMEOUT, Accessible, Processes, clipboard_text,
                     accepts_connections, body_of, expect_alert, expect_equal, expect_quiet_ok, fail,
                     numbered_lines, read_until, run_driver, run_tool, signal_group,
                     start_window_manager, start_x_desktop,
                     test_environment, title_of, use_desktop, visible_window_of, wait_for,
                     wait_for_text, wait_for_window, wait_until_active)

SCREEN = (1024, 768)  # without a window manager, the work area
CENTRE_TOLERANCE = 3  # pixels: halving odd sizes, nothing more
HANDOVER_WAIT = 5.0  # seconds at most for a silent clipboard manager (GTK alone waits 10)
CARET_TIMEOUT = 5.0  # seconds at most for the box to move its caret on a key

# The one line on stderr of a box that ended unanswered, by the way it ended.
UNANSWERED = {"server_ends": endings.LOST_DISPLAY, "client_killed": endings.LOST_DISPLAY,
              "destroyed": endings.DESTROYED}
RULE = "-" * 27  # the lines around each part of a copied box
# A clipboard manager that takes the CLIPBOARD_MANAGER selection and never reads an event,
# so never answers the request to take a copy over (libX11 through ctypes).
SILENT_CLIPBOARD_MANAGER = XLIB_SCRIPT_START + """
x.XSetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong]
x.XFlush.argtypes = [ctypes.c_void_p]
window = x.XCreateSimpleWindow(display, x.XDefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0)
x.XSetSelectionOwner(display, x.XInternAtom(display, b"CLIPBOARD_MANAGER", 0), window, 0)
x.XFlush(display)
print("owned", flush=True)
time.sleep(600)
"""
SYSTEM_LOCALES = ("C.UTF-8",)  # the rest are made by the build, or for the run
PREBUILT_LOCALES = "TELLBOX_LOCALES"  # the variable naming the folder the build made them in
LOCALEDEF_TIMEOUT = 45.0  # seconds for localedef, where a locale is made for the run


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
# Texts that used to freeze the box or push it off the screen.
PROSE_PHRASE = "lorem ipsum dolor sit amet consectetur adipiscing elit sed do eiusmod tempor"
PROSE_WORDS = [PROSE_PHRASE] * 19_000  # 1.5 MB in one paragraph, joined by the program
ACCENTS = "a" + "\u0301" * 50_000  # one letter under 50,000 combining accents, 100 KB
TAB_LINES = ["\\t" * 5_000 + "\\n"] * 100  # 100 lines of 5,000 tabs, a word a line
WORDS_100000 = [f"item{number:05d}" for number in range(100_000)]
LOG_4000 = "\\n".join(str(number) for number in range(1, 4001))  # as seq -s '\n' gives it
EMOJI_RUN = "\u200d".join(["\U0001F469"] * 80)  # 80 emoji joined by zero-width joiners
JAMO_RUN = "\u1100" * 200  # Hangul leading consonants: one cluster
TABS_AND_RULE = "\t" * 76 + "=" * 600
JAPANESE = "日本語の文章は句読点で区切られ、行頭に来ない。" * 20  # 460 characters, no blank
CRLF_LINES = "b" + ("a" * 30 + "\r\n") * 600 + "end"  # a CR LF pair across 16 KiB
# Long texts whose lines that matter come late: past the part laid out before the box
# opens, the box is planned for them all the same.
ERROR_LINE = "ERROR: the copy of /srv/accounts failed: disk full on backup volume"
LATE_ERROR = "\n".join(["short line"] * 2000 + [ERROR_LINE])
LATE_SENTENCE_WORDS = ("the sentence at the end of a long log is read as it would be alone "
                       "and it is not squeezed into a narrow column of a few words a line ") * 3
LATE_SENTENCE = "\n".join(["short line"] * 3000 + [LATE_SENTENCE_WORDS[:300]])
LINES_100000 = "\n".join(numbered_lines(100_000))  # 1.1 MB: given as words, "line", "1\nline"...
MIXED_LOG = "\n".join(f"{number:05d} copied /srv/data/file{number}.txt ok" for number in range(1000))
LATE_TABS = MIXED_LOG + "\n" + "\t" * 30 + "end of the tabs\n" + MIXED_LOG[:5000]
LATE_RUN = MIXED_LOG + "\n" + "0123456789" * 300 + "\n" + MIXED_LOG[:5000]
LATE_EMOJI = MIXED_LOG + "\n" + EMOJI_RUN + "\n" + MIXED_LOG[:5000]  # one cluster, 80 emoji
# One paragraph the view shows in four parts (cut after the blank before characters
# 4,095, 8,190 and 12,285): one sentence of words.
CUT_PARAGRAPH = "word " * 3000 + "end."
CUTS = (4095, 8190, 12285)
UNBROKEN_5000 = "x" * 5000 + " end"  # one word, cut between characters at 4,095
THAI = "สวัสดีชาวโลกภาษาไทยไม่มีช่องว่างระหว่างคำ" * 300  # no blank: Thai words by dictionary
SELECTED_WORDS = "alpha beta gamma delta"
# Paragraphs that wrap at words and runs that wrap at characters, measured apart.
MIXED_RUNS = "\n".join(["Hello", "x" * 600, "a line of prose between the runs", "y" * 700, "end"])


def bidi_mixture(size, seed=26):
    """Arabic, Hebrew, Latin and digits with many bidi controls (embeddings, overrides,
    isolates and their ends, marks), in a few long paragraphs: about size bytes, no comma."""
    import random
    chance = random.Random(seed)
    words = ["مرحبا بالعالم هذا نص عربي", "שלום עולם זה טקסט עברי", "Hello world in Latin",
             "0123456789 42 3.14"]
    controls = [chr(code) for code in (0x202A, 0x202B, 0x202C, 0x202D, 0x202E, 0x2066, 0x2067,
                                       0x2068, 0x2069, 0x200E, 0x200F, 0x061C)]
    parts, length = [], 0
    while length < size:
        part = chance.choice(controls) if chance.random() < 0.3 else \
            chance.choice(words) + ("\n" if chance.random() < 0.002 else " ")
        parts.append(part)
        length += len(part.encode())
    return "".join(parts)


BIDI_MIXTURE = bidi_mixture(120_000)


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
    button = "OK"  # OK's name: GTK's own OK in the locale, its mnemonic's underscore left out

    def environment(self, scratch):
        """More environment for tellbox alone."""
        return {}

    def before_box(self):
        """What the desktop does before tellbox starts."""

    def before_reading(self, window, box, tellbox):
        """What happens to the box before it is read."""

    def lines_of(self, box, body):
        """The text's lines on screen, as far as the case reads them."""
        return box.lines_of(body)

    def check_lines(self, lines, text):
        if self.breaks:
            check_wrapped(lines, text, self.breaks)
        else:
            expect_equal("lines on screen", lines, re.split(r"\r\n|\r|\n", text))

    def check_size(self, width, height):
        """The window's size, once it is placed."""

    def parts_on_screen(self):
        """Whether the text and OK must be on the screen."""
        return True

    def while_open(self, window, text, tellbox):
        """What the case does with the box open, once it is read."""

    def while_read(self, box, body, window, text, tellbox):
        """What the case reads over AT-SPI with the box open, once it is read."""

    def end(self, window, button, box, request_close, processes, tellbox, stderr):
        close_box(self.close, window, button, box, request_close)
        expect_quiet_ok(tellbox, stderr,
                        f"tellbox still runs {EXIT_TIMEOUT} s after {self.close}")


@dataclass(frozen=True)
class InLocale(Shown):
    """Read in the locale LC_ALL names (language_TERRITORY.CHARSET; made for the run
    with localedef unless the system has it)."""
    locale: str = ""
    button: str = "OK"

    def environment(self, scratch):
        return locale_environment(self.locale, scratch)


@dataclass(frozen=True)
class WithCharsetVariable(InLocale):
    """In the locale, with GLib's CHARSET variable naming another charset: the locale's
    own is what the text is read in."""
    charset: str = ""

    def environment(self, scratch):
        return {**super().environment(scratch), "CHARSET": self.charset}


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
class Whole(Shown):
    """A text too long to read line by line over AT-SPI: all of it, exactly, in the view,
    and its first line on screen."""

    def lines_of(self, box, body):
        line = box.atspi.Text.get_string_at_offset(body, 0, box.atspi.TextGranularity.LINE)
        return [line.content]

    def check_lines(self, lines, text):
        if not lines[0] or not text.startswith(lines[0].rstrip("\r\n")):
            fail(f"the first line on screen is not the text's: {lines[0][:80]!r}")


@dataclass(frozen=True)
class Fitted(Shown):
    """On a screen of this size and at this GDK_SCALE, wrapped as breaks says (None: line
    by line as written; "unread": not read line by line); with icons information icons
    (none where the screen leaves no room for one), and without any font where fonts is
    False (FONTCONFIG_FILE names an empty configuration)."""
    breaks: Optional[str] = None
    screen: tuple = SCREEN
    scale: int = 1
    icons: Optional[int] = 1
    fonts: bool = True

    def environment(self, scratch):
        env = {"GDK_SCALE": str(self.scale)} if self.scale != 1 else {}
        if not self.fonts:
            env["FONTCONFIG_FILE"] = empty_font_configuration(scratch)
        return env

    def check_lines(self, lines, text):
        if self.breaks != "unread":
            super().check_lines(lines, text)

    def parts_on_screen(self):
        # Without any font Pango may measure a label millions of pixels tall: the box
        # stays inside the screen, scrolling, but its OK may be off it.
        return self.fonts


@dataclass(frozen=True)
class PlannedOnce(Fitted):
    """Fitted, and its window as large when it is placed, with all of the text in, as when
    it first showed: planned for the whole text, it does not grow once the rest is in."""
    first: dict = field(default_factory=dict)

    def before_reading(self, window, box, tellbox):
        self.first["size"] = geometry_of(window)[2:]

    def check_size(self, width, height):
        first_width, first_height = self.first["size"]
        if abs(width - first_width) > 2 or abs(height - first_height) > 2:
            fail(f"the window showed {first_width}x{first_height} and grew to {width}x{height}")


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
    of those (of two, the second one's group locked); shown_again times hidden and shown
    again before it is read."""
    key: str = "ctrl+c"
    layouts: Optional[str] = None
    shown_again: int = 0

    def before_box(self):
        if self.layouts:
            use_layouts(self.layouts)

    def before_reading(self, window, box, tellbox):
        if self.shown_again:
            show_again(window, box, tellbox, self.title, self.text, self.shown_again)

    def while_open(self, window, text, tellbox):
        check_copy(self.key, self.title, window, text, tellbox)


@dataclass(frozen=True)
class HandedOver(Copied):
    """Copied, then answered while a clipboard manager that takes the handover and never
    answers it runs: the window goes at once, and the process ends within HANDOVER_WAIT
    with status 0."""

    # During the handover, once the window has gone from the screen: "destroy", the
    # window destroyed by another client; "kill", the box's connection killed (xdotool
    # windowkill). The answer stands all the same.
    during: str = ""

    def end(self, window, button, box, request_close, processes, tellbox, stderr):
        manager = processes.start(["/usr/bin/python3", "-c", SILENT_CLIPBOARD_MANAGER],
                                  stdout=subprocess.PIPE)
        expect_equal("the silent clipboard manager", manager.stdout.readline(), b"owned\n")
        started = time.monotonic()
        close_box(self.close, window, button, box, request_close)
        wait_for("the window to go", lambda: visible_window_of(tellbox.pid) is None,
                 HANDOVER_WAIT)
        if self.during == "destroy":
            run_tool(request_close, "--destroy", window)
        elif self.during == "kill":
            run_tool("xdotool", "windowkill", window)
        elif self.during:
            fail(f"unknown handover's end: {self.during}")
        expect_quiet_ok(tellbox, stderr, f"tellbox still runs {EXIT_TIMEOUT} s after {self.close}")
        waited = time.monotonic() - started
        if waited > HANDOVER_WAIT:
            fail(f"tellbox ended {waited:.1f} s after {self.close}, waiting for the manager")


@dataclass(frozen=True)
class Held(Shown):
    """The key, held down since before the box opened, leaves the box open."""
    key: str = "Return"

    def before_box(self):
        run_tool("xdotool", "keydown", self.key)

    def while_open(self, window, text, tellbox):
        check_held_key_ignored(window, tellbox, self.key, self.title, text)


@dataclass(frozen=True)
class Debugged(Shown):
    """With G_MESSAGES_DEBUG=all, GLib's debug lines reach stderr; answered all the same."""

    def environment(self, scratch):
        return {"G_MESSAGES_DEBUG": "all"}

    def end(self, window, button, box, request_close, processes, tellbox, stderr):
        close_box(self.close, window, button, box, request_close)
        try:
            status = tellbox.wait(EXIT_TIMEOUT)
        except subprocess.TimeoutExpired:
            fail(f"tellbox still runs {EXIT_TIMEOUT} s after {self.close}")
        stderr.seek(0)
        lines = stderr.read().splitlines()
        expect_equal("exit status", status, 0)
        if not any(b"-DEBUG: " in line for line in lines):
            fail(f"no debug line on stderr: {lines[-5:]!r}")


@dataclass(frozen=True)
class NoFontConfiguration(Shown):
    """FONTCONFIG_FILE names a file that is no configuration (Fontconfig would say so on
    stderr itself): the box shows all the same, and its stderr stays empty."""

    def environment(self, scratch):
        path = os.path.join(scratch, "fonts.conf")
        with open(path, "w") as file:
            file.write("no configuration\n")
        return {"FONTCONFIG_FILE": path}


@dataclass(frozen=True)
class Unanswered(Shown):
    """The box ends unanswered as ending says (one of UNANSWERED): status 1 and the one
    line on stderr that says so."""
    ending: str = ""

    def end(self, window, button, box, request_close, processes, tellbox, stderr):
        end_unanswered(self.ending, window, request_close, processes)
        expect_unanswered(tellbox, stderr, UNANSWERED[self.ending])


@dataclass(frozen=True)
class LastLines(Shown):
    """A long text whose last lines, as laid out, are last (None: the text's own last
    line, unwrapped), each a line on screen; the rest is not read line by line."""
    last: Optional[tuple] = None

    def lines_of(self, box, body):
        return last_lines(box, body, len(self.last or (1,)))

    def check_lines(self, lines, text):
        expect_equal("the last lines on screen", lines,
                     list(self.last or re.split(r"\r\n|\r|\n", text)[-1:]))


@dataclass(frozen=True)
class LateWrapped(Shown):
    """A long text whose last paragraph, laid out, takes from 2 to `most` lines on screen,
    broken at blanks: as wide a box as it would have alone."""
    most: int = 0

    def lines_of(self, box, body):
        return last_lines(box, body, self.most + 1)

    def check_lines(self, lines, text):
        paragraph = re.split(r"\r\n|\r|\n", text)[-1]
        own = []
        for line in reversed(lines):  # the paragraph's lines, from its end
            own.insert(0, line)
            if "".join(own) == paragraph:
                break
        else:
            fail(f"the last paragraph takes more than {self.most} lines: {lines!r}")
        check_wrapped(own, paragraph, "blanks")


@dataclass(frozen=True)
class Positions(Shown):
    """A long paragraph cut at cuts in the view, read over AT-SPI: its character count is
    the text's, every offset holds the text's character there, caret and selection
    offsets are the text's, and a word and the sentence read whole across each cut."""
    cuts: tuple = ()

    def lines_of(self, box, body):
        return []

    def check_lines(self, lines, text):
        pass

    def while_read(self, box, body, window, text, tellbox):
        check_positions(box, body, text, self.cuts)


@dataclass(frozen=True)
class CopiedSelection(Shown):
    """With the focus in the text and a selection made (by `select`: keys pressed from
    the text's start, or (start, end) offsets set over AT-SPI), the key copies the
    selection, exactly, and leaves the box open."""
    key: str = "ctrl+c"
    select: object = ()
    selected: str = ""
    breaks: Optional[str] = None

    def while_read(self, box, body, window, text, tellbox):
        check_selection_copy(self, box, body, window, tellbox)


@dataclass(frozen=True)
class BrokenWhereAllowed(Shown):
    """Laid out in lines that each end where the whole text allows a line break (as
    Pango finds breaks in all of it), the view's cuts among them."""

    def check_lines(self, lines, text):
        expect_equal("the lines on screen, joined", "".join(lines), text)
        allowed = line_breaks(text)
        at, misplaced = 0, []
        for line in lines[:-1]:
            at += len(line)
            if at not in allowed:
                misplaced.append(at)
        if misplaced:
            fail(f"{len(misplaced)} lines end where the text allows no break, at characters "
                 f"{misplaced[:5]}")


@dataclass(frozen=True)
class MeasuredAsLaidOut(Shown):
    """The text area is as tall as the text the view lays out in it: its last line's
    bottom is the area's, neither a blank row under it nor a line out of sight."""

    def lines_of(self, box, body):
        return []

    def check_lines(self, lines, text):
        pass

    def while_read(self, box, body, window, text, tellbox):
        check_height_as_laid_out(box, body, text)


@dataclass(frozen=True)
class CaretMoves(Shown):
    """With the focus in the text, each of `moves` (a caret offset, keys, the offsets the
    caret is at after each key) moves the caret as the text's characters and words are,
    across the view's cuts as anywhere else."""
    moves: tuple = ()

    def lines_of(self, box, body):
        return []

    def check_lines(self, lines, text):
        pass

    def while_read(self, box, body, window, text, tellbox):
        read = box.atspi.Text
        run_tool("xdotool", "windowfocus", "--sync", window)
        run_tool("xdotool", "key", "Tab")  # into the text
        wait_for("the text to have the focus", lambda: read.get_caret_offset(body) == 0)
        for start, key, expected in self.moves:
            read.set_caret_offset(body, start)
            seen = []
            for want in expected:
                run_tool("xdotool", "key", key)
                seen.append(read_until(lambda: read.get_caret_offset(body),
                                       lambda offset, want=want: offset == want, CARET_TIMEOUT,
                                       f"the caret after {key}"))
            expect_equal(f"the caret from {start} after {key}", seen, list(expected))
        run_tool("xdotool", "key", "Tab")  # back to OK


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
    "alt_o_answers": Shown([b"Alt O, OK"], b" OK", "Alt O", "alt+o"),  # OK's mnemonic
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
    # The part shown before the box opens never ends between a CR and its LF.
    "crlf_lines_past_16_kib": Shown([CRLF_LINES.encode() + b", CRLF"], b" CRLF", CRLF_LINES),
}

# Texts that used to freeze the box: it shows them whole, and ends at once.
WHOLE = {
    "prose_1500_kb_in_one_paragraph": Whole(
        [word.encode() for word in PROSE_WORDS[:-1]] + [PROSE_PHRASE.encode() + b", Prose"],
        b" Prose", " ".join(PROSE_WORDS)),
    "words_100000": Whole([word.encode() for word in WORDS_100000[:-1]] +
                          [WORDS_100000[-1].encode() + b", Words"], b" Words",
                          " ".join(WORDS_100000), "Escape"),
    "tab_lines_100_by_5000": Whole([line.encode() for line in TAB_LINES] + [b"end, Tabs"],
                                   b" Tabs", ("\t" * 5_000 + "\n ") * 100 + "end", "window"),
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
    # Double-byte charsets, where a character's second byte may be 0x5C, the backslash:
    # the character stays whole, and a backslash of its own still escapes.
    "shift_jis_second_byte_backslash": InLocale(
        ["予n定\\nソt十r, 予定".encode("shift_jis")], " 予定".encode(), "予n定\nソt十r",
        locale="ja_JP.SHIFT_JIS", button="OK(O)"),
    "big5_second_byte_backslash": InLocale(["許n\\t許, 許可".encode("big5")], " 許可".encode(),
                                           "許n\t許", locale="zh_TW.BIG5", button="確定(O)"),
    "gb18030_second_byte_backslash": InLocale(["乗n, 乗".encode("gb18030")], " 乗".encode(),
                                              "乗n", locale="zh_CN.GB18030", button="确定(O)"),
}

# The information icon, where there is one to be found.
IN_LOCALES["utf8_whatever_charset_says"] = WithCharsetVariable(
    ["Grüße, T".encode()], b" T", "Grüße", locale="C.UTF-8", charset="SHIFT_JIS")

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
    "accents_on_one_letter": Wrapped([ACCENTS.encode() + b", Accents"], b" Accents", ACCENTS,
                                     breaks="anywhere"),
    # Lines break where Japanese allows it, never before 、 or 。.
    "japanese_keeps_its_line_breaks": Wrapped([JAPANESE.encode() + b", Japanese"],
                                              b" Japanese", JAPANESE, breaks="ideographs"),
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
    # Whatever a measurement says, the window stays inside the screen and the text that
    # does not fit scrolls: a line that cannot wrap after the measured part, clusters
    # that cannot be broken, tabs before a long run, no fonts at all.
    "long_log_then_tabs": Fitted([(LOG_4000 + "\\n" + "\\t" * 40 + "end, T").encode()], b" T",
                                 LOG_4000.replace("\\n", "\n") + "\n" + "\t" * 40 + "end",
                                 breaks="unread"),
    "long_log_then_3000_tabs": Fitted(
        [(LOG_4000 + "\\n" + "\\t" * 3000 + "end, T").encode()], b" T",
        LOG_4000.replace("\\n", "\n") + "\n" + "\t" * 3000 + "end", breaks="unread"),
    "emoji_joined_by_zwj": Fitted([EMOJI_RUN.encode() + b", Emoji"], b" Emoji", EMOJI_RUN,
                                  breaks="unread"),
    "hangul_jamo_run": Fitted([JAMO_RUN.encode() + b", Jamo"], b" Jamo", JAMO_RUN,
                              breaks="unread"),
    "tabs_then_rule": Fitted([TABS_AND_RULE.encode() + b", Rule"], b" Rule", TABS_AND_RULE,
                             breaks="unread"),
    "tabs_then_rule_on_320x240": Fitted([TABS_AND_RULE.encode() + b", Rule"], b" Rule",
                                        TABS_AND_RULE, breaks="unread", screen=(320, 240)),
    "no_fonts_at_all": Fitted([PARAGRAPH.encode() + b", No fonts"], b" No fonts", PARAGRAPH,
                              breaks="unread", fonts=False, icons=None),
    **{f"paragraph_on_{width}x{height}_at_scale_{scale}": Fitted(
        [LONG_PARAGRAPH.encode() + b", Scaled"], b" Scaled", LONG_PARAGRAPH, breaks="unread",
        screen=(width, height), scale=scale, icons=icons)
       for width, height, scale, icons in ((320, 240, 2, 0), (320, 240, 3, 0),
                                           (3000, 200, 2, 0), (3000, 200, 3, 0),
                                           (200, 3000, 2, 1), (200, 3000, 3, 0))},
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
    # The usage box's lines end in carriage returns; its copy's in line feeds.
    "copy_usage": Copied([], usage.CAPTION.encode(), usage.TEXT, key="ctrl+c"),
    # With no Latin layout at all, the key where C is on a US keyboard.
    "copy_ctrl_c_russian_only": Copied(COPIED_ARGS, b" Menu & more", COPIED_TEXT,
                                       key="ctrl+Cyrillic_es", layouts="ru"),
    "copy_ctrl_c_greek_only": Copied(COPIED_ARGS, b" Menu & more", COPIED_TEXT,
                                     key="ctrl+Greek_psi", layouts="gr"),
    "copy_ctrl_c_hebrew_only": Copied(COPIED_ARGS, b" Menu & more", COPIED_TEXT,
                                      key="ctrl+hebrew_bet", layouts="il"),
    "copy_ctrl_c_arabic_only": Copied(COPIED_ARGS, b" Menu & more", COPIED_TEXT,
                                      key="ctrl+Arabic_hamzaonwaw", layouts="ara"),
    # A clipboard manager that never answers the handover holds the box's end a second.
    "copy_handed_to_a_silent_manager": HandedOver(COPIED_ARGS, b" Menu & more", COPIED_TEXT),
    # The end does not begin again when the window is destroyed during the handover.
    **{f"copy_handed_over_window_{how}ed": HandedOver(COPIED_ARGS, b" Menu & more", COPIED_TEXT,
                                                      during=how)
       for how in ("destroy", "kill")},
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

# What else reaches stderr.
DEBUGGED = {
    "debug_output_when_asked_for": Debugged([b"Debug, Log"], b" Log", "Debug"),
    "no_font_configuration_says_nothing": NoFontConfiguration([b"Fonts, Log"], b" Log",
                                                              "Fonts"),
}

# A long text is planned for all of it: its late lines are as wide as they would be at
# its start, and what cannot wrap scrolls inside the box.
LATE = {
    "late_long_line_unwrapped": LastLines([LATE_ERROR.encode() + b", Log"], b" Log", LATE_ERROR),
    "line_100000_unwrapped": LastLines([word.encode() for word in LINES_100000.split(" ")[:-1]] +
                                       [b"100000, T"], b" T", LINES_100000),
    "late_sentence_wrapped_as_alone": LateWrapped([LATE_SENTENCE.encode() + b", Log"], b" Log",
                                                  LATE_SENTENCE, most=5),
    "late_tab_line_on_800x600": Fitted([LATE_TABS.encode() + b", Tabs"], b" Tabs", LATE_TABS,
                                       breaks="unread", screen=(800, 600)),
    "late_unbroken_run_on_800x600": Fitted([LATE_RUN.encode() + b", Run"], b" Run", LATE_RUN,
                                           breaks="unread", screen=(800, 600)),
    # An emoji chain joined by zero-width joiners is one cluster no line breaks.
    "late_emoji_chain_planned_at_once": PlannedOnce([LATE_EMOJI.encode() + b", Emoji"],
                                                    b" Emoji", LATE_EMOJI, breaks="unread"),
}

# A long paragraph read over AT-SPI as the text stands, across the view's cuts.
POSITIONS = {
    "positions_across_cuts": Positions([CUT_PARAGRAPH.encode() + b", Words"], b" Words",
                                       CUT_PARAGRAPH, cuts=CUTS),
}

# The caret by characters and words, across the view's cuts: one character a key, and a
# word's edges where the text has them (none inside one long word).
CARET_MOVES = {
    "caret_across_a_cut_after_a_blank": CaretMoves(
        [CUT_PARAGRAPH.encode() + b", Words"], b" Words", CUT_PARAGRAPH,
        moves=((CUTS[0] - 2, "Right", (CUTS[0] - 1, CUTS[0], CUTS[0] + 1)),
               (CUTS[0] + 2, "Left", (CUTS[0] + 1, CUTS[0], CUTS[0] - 1)),
               (CUTS[0] - 4, "ctrl+Right", (CUTS[0] - 1, CUTS[0] + 4)),
               (CUTS[0] + 9, "ctrl+Left", (CUTS[0] + 5, CUTS[0], CUTS[0] - 5)))),
    "caret_across_a_cut_in_a_word": CaretMoves(
        [UNBROKEN_5000.encode() + b", Run"], b" Run", UNBROKEN_5000,
        moves=((4093, "Right", (4094, 4095, 4096)), (4097, "Left", (4096, 4095, 4094)),
               (10, "ctrl+Right", (5000,)), (4990, "ctrl+Left", (0,)))),
}

# Copying what is selected in the text.
COPIED_SELECTIONS = {
    "selection_copied_by_ctrl_c": CopiedSelection(
        [SELECTED_WORDS.encode() + b", Words"], b" Words", SELECTED_WORDS,
        select=("shift+ctrl+Right", "shift+ctrl+Right"), selected="alpha beta"),
    "selection_copied_by_ctrl_insert": CopiedSelection(
        [SELECTED_WORDS.encode() + b", Words"], b" Words", SELECTED_WORDS, key="ctrl+Insert",
        select=("shift+ctrl+Right",), selected="alpha"),
    "selection_across_a_cut_copied": CopiedSelection(
        [CUT_PARAGRAPH.encode() + b", Words"], b" Words", CUT_PARAGRAPH,
        select=(CUTS[0] - 12, CUTS[1] + 8), selected=CUT_PARAGRAPH[CUTS[0] - 12:CUTS[1] + 8],
        breaks="blanks"),
}

# Texts that used to crash the box, or to be cut where their script allows no break.
SCRIPTS = {
    "bidi_controls_mixed": Whole([BIDI_MIXTURE.encode() + b", Bidi"], b" Bidi", BIDI_MIXTURE),
    "bidi_controls_at_scale_3": Fitted([BIDI_MIXTURE.encode() + b", Bidi"], b" Bidi",
                                       BIDI_MIXTURE, breaks="unread", scale=3),
    "thai_cut_where_it_breaks": BrokenWhereAllowed([THAI.encode() + b", Thai"], b" Thai", THAI),
}

# The plan's height is the view's.
MEASURED = {
    "run_after_a_word_as_tall_as_laid_out": MeasuredAsLaidOut(
        [b"Hello\\n" + b"x" * 600 + b", Run"], b" Run", "Hello\n" + "x" * 600),
    "runs_and_paragraphs_as_tall_as_laid_out": MeasuredAsLaidOut(
        [MIXED_RUNS.replace("\n", "\\n").encode() + b", Runs"], b" Runs", MIXED_RUNS),
}


@dataclass(frozen=True)
class NoWindow:
    """No window: tellbox ends by itself with status 1, nothing on stdout, and line on
    stderr: all of it, or with others, last and once (Xlib's own lines come first).
    display is what tellbox gets: "none" at all; "stopped", an Xvfb stopped with
    SIGSTOP, which takes connections and never answers (then tellbox must have waited
    endings.DISPLAY_WAIT seconds); "x_socket_as_wayland", WAYLAND_DISPLAY naming an
    Xvfb's socket and no DISPLAY; "no_cookie", an Xvfb that asks for a cookie, and
    XAUTHORITY without one."""
    display: str
    line: bytes
    others: bool = False


# No window at all: the display is missing, does not answer or refuses.
NO_WINDOW = {
    "no_display": NoWindow("none", endings.NO_DISPLAY),
    "x_server_stopped": NoWindow("stopped", endings.DISPLAY_SILENT),
    "wayland_display_is_an_x_socket": NoWindow("x_socket_as_wayland", endings.DISPLAY_REFUSED),
    "no_x_cookie": NoWindow("no_cookie", endings.DISPLAY_REFUSED, others=True),
}



@dataclass(frozen=True)
class HostileStart:
    """A start a hostile caller or a failing display makes, "how" of them:
    "stopped_sigalrm_blocked": an Xvfb stopped with SIGSTOP, and SIGALRM blocked by the
    parent (inherited across exec); "stopped_at_frame_request": a window manager that
    claims _NET_REQUEST_FRAME_EXTENTS stops the Xvfb as soon as the box asks it, while
    the box waits for the frame; "cut": the connection relayed by a proxy that cuts it
    after the server's reads-th chunk (from the 2nd: cut at the first, the setup reply may
    never arrive, and then the display was never opened, as tellbox says); "refused":
    the connection relayed by a proxy that answers the box's first CreatePixmap with
    BadAlloc, as an X server out of memory would; "few_files": RLIMIT_NOFILE at files,
    too few file descriptors for GTK. tellbox ends by itself with status 1
    and line
    alone on stderr (having waited endings.DISPLAY_WAIT seconds, for a stopped Xvfb), or
    with others, last and once (a library's own lines come first)."""
    how: str
    line: bytes
    reads: int = 0
    files: int = 0
    others: bool = False


@dataclass(frozen=True)
class HostileShow:
    """A box shown despite a hostile caller or display, "how" of them: "stderr_closed":
    started with stderr closed and G_MESSAGES_DEBUG=all (nothing may be written into the
    X connection); "scale_1000": at GDK_SCALE=1000 (which leaves the screen not one of
    GTK's pixels; the box brings it down to 12), answered with Return; "scale_minus_1":
    at GDK_SCALE=-1, which GDK would take as it is (a 1x1 window, pixman's lines on
    stderr), taken as 1; "dpi_scale_1000": at GDK_DPI_SCALE=1000 (a font resolution of
    96,000 dpi, a box 18686x18191 that Openbox put mostly off the screen), brought down to
    what leaves the screen ten lines of a 10-point font: under Openbox, the box inside
    the screen;
    "slow_struts": a display slowed by delay seconds each way, with
    windows top-level windows (STRUT_WINDOWS) and no _NET_WORKAREA, as under i3 over
    ssh -X: the box shows (read one window after the other, their struts cost five round
    trips each, and the box gave up after 60 s), centred in the area the struts leave;
    with most_waits, the box's own connection waited for at most that many round trips
    until the box showed (as the proxy counts them: x_proxy.XProxy.waits); "sigalrm":
    SIGALRM from someone else while the box is on the screen, which ends it as the
    signal would end any program, and says nothing of a display that does not answer;
    "slow_frame": a display slowed by delay seconds each way, under a window manager
    that claims _NET_REQUEST_FRAME_EXTENTS and never answers: from the request to the
    box's map request (the box asks for its own realized window, and is planned and
    shown once it has waited) at most frame_wait_limit(delay); "untitled_frame": under a
    window manager that answers the request at once with a frame without a title bar,
    which ends the wait at once: from the request to the map request at most half the
    wait."""
    how: str
    delay: float = 0.0
    windows: int = 0
    most_waits: int = 0


FRAME_WAIT = 0.25  # seconds the box waits for a window manager to tell its frame
BAD_ALLOC, X_CREATE_PIXMAP = 11, 53
X_ERROR_LINE = (b"tellbox: the X server refused a request of the box: BadAlloc (insufficient "
                b"resources for operation), in X_CreatePixmap\n")


def frame_wait_limit(delay):
    """From the frame request to the box's map request: the wait, then the rest of the
    start up to the map (about a dozen round trips: 0.71 s in all at 20 ms each way), and
    as much again for a loaded machine. (Counted in polls, the wait alone took 50 round
    trips: 2.25 s at 20 ms each way.)"""
    return 2 * (FRAME_WAIT + 12 * 2 * delay)


# Hostile starts: the display fails while the box is being built, or the caller left
# the process something broken.
HOSTILE = {
    "x_server_stopped_sigalrm_blocked": HostileStart("stopped_sigalrm_blocked",
                                                     endings.DISPLAY_SILENT),
    "x_server_stopped_at_frame_request": HostileStart("stopped_at_frame_request",
                                                      endings.DISPLAY_SILENT),
    **{f"connection_cut_after_server_read_{reads}": HostileStart("cut", endings.LOST_DISPLAY,
                                                                 reads)
       for reads in (2, 5, 6, 12, 20, 40, 58)},
    "x_error_says_what_failed": HostileStart("refused", X_ERROR_LINE),
    # GLib would abort (SIGTRAP, status 133) where a GWakeup's pipe cannot be had.
    **{f"open_files_limit_{files}": HostileStart("few_files", endings.TOO_MANY_FILES,
                                                 files=files, others=True)
       for files in (4, 5, 6)},
    "stderr_closed_with_debug_output": HostileShow("stderr_closed"),
    "gdk_scale_1000": HostileShow("scale_1000"),
    "gdk_scale_minus_1": HostileShow("scale_minus_1"),
    "gdk_dpi_scale_1000": HostileShow("dpi_scale_1000"),
    "sigalrm_while_shown": HostileShow("sigalrm"),
    "slow_display_frame_wait_bounded": HostileShow("slow_frame", delay=0.02),
    # 100 ms each way where the box waits 60 s for the display, and as much less as the
    # build's wait is shorter: about 135 round trips of the start (most of them GTK's own)
    # take some 34 s at 100 ms, the 80 windows' struts 3 more; read one window after the
    # other, they took five each, 400 more, past the wait. (At 200 ms each way the start
    # alone takes about 60 s here.)
    "slow_display_80_windows_struts_read": HostileShow(
        "slow_struts", delay=0.1 * endings.DISPLAY_WAIT / 60, windows=80),
    # The round trips the start waits for on the box's own connection, counted: about 100
    # with 40 windows here (GTK's own most of them: gtk_init some 55, the text view's
    # keymap, the window's realizing and mapping), and a tenth more for another GTK.
    # The box's own reading of the display is three of them; read one window after the
    # other, the struts alone took 200 more, and the pointer, the work area's atom, the
    # XInput opcode one more each, and the Motif hints two.
    "slow_display_40_windows_round_trips": HostileShow(
        "slow_struts", delay=0.02, windows=40, most_waits=110),
    "untitled_frame_ends_the_frame_wait": HostileShow("untitled_frame"),
}

TABLES = (SHOWN, WHOLE, IN_LOCALES, ICONS, WRAPPED, FITTED, SIZED, COPIED, HELD, ENDED_UNANSWERED,
          DEBUGGED, NO_WINDOW, HOSTILE, LATE, POSITIONS, CARET_MOVES, COPIED_SELECTIONS, SCRIPTS,
          MEASURED)


def all_cases():
    """Every window case by name, from all the tables; a name stands in one only."""
    cases = {}
    for table in TABLES:
        twice = cases.keys() & table.keys()
        if twice:
            raise SystemExit(f"cases in two tables: {sorted(twice)}")
        cases.update(table)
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
    expect_equal("buttons", [button.get_name() for button in buttons], [case.button])
    if case.icons is not None:  # None: as the room left says, which the case does not fix
        expect_equal("icons", len(box.with_role("ICON")), case.icons)

    body = body_of(box)
    text = wait_for_text(box, body, case.text)
    expect_alert(box, case.title.decode(errors="replace"), text)
    case.check_lines(case.lines_of(box, body), text)
    return body, buttons[0], text


def last_lines(box, body, count):
    """The text's last count lines as laid out, line ends removed."""
    text, lines = box.atspi.Text, []
    offset = text.get_character_count(body) - 1
    while offset >= 0 and len(lines) < count:
        line = text.get_string_at_offset(body, offset, box.atspi.TextGranularity.LINE)
        lines.insert(0, line.content.rstrip("\r\n"))
        offset = line.start_offset - 1
    return lines


def check_positions(box, body, text, cuts):
    """Count, characters by offset, caret, selection, a word and the sentence at each
    cut, over AT-SPI, as the text holds them."""
    atspi, read = box.atspi, box.atspi.Text
    expect_equal("character count", read.get_character_count(body), len(text))
    for cut in cuts:
        for offset in range(cut - 3, cut + 4):
            expect_equal(f"the character at {offset}", read.get_text(body, offset, offset + 1),
                         text[offset])
            expect_equal(f"the character at {offset}, by its code",
                         chr(read.get_character_at_offset(body, offset)), text[offset])
        expect_equal(f"the text from {cut - 10} to {cut + 10}",
                     read.get_text(body, cut - 10, cut + 10), text[cut - 10:cut + 10])
        word = read.get_string_at_offset(body, cut, atspi.TextGranularity.WORD)
        expect_equal(f"the word at {cut}", (word.start_offset, word.content),
                     (cut, text[cut:text.index(" ", cut) + 1]))
        sentence = read.get_string_at_offset(body, cut, atspi.TextGranularity.SENTENCE)
        expect_equal(f"the sentence at {cut}", (sentence.start_offset, sentence.end_offset),
                     (0, len(text)))
        for offset in (cut - 1, cut, cut + 1):
            read.set_caret_offset(body, offset)
            expect_equal(f"the caret put at {offset}", read.get_caret_offset(body), offset)
        read.set_selection(body, 0, cut - 2, cut + 2) or read.add_selection(body, cut - 2, cut + 2)
        selected = read.get_selection(body, 0)
        expect_equal(f"the selection around {cut}", (selected.start_offset, selected.end_offset),
                     (cut - 2, cut + 2))
    # The whole text, in windows that each hold the offsets where they are read.
    for start in range(0, len(text), 997):
        expect_equal(f"the text from {start}", read.get_text(body, start, start + 50),
                     text[start:start + 50])


def check_selection_copy(case, box, body, window, tellbox):
    """The case's selection made, its key copies exactly what is selected."""
    run_tool("xdotool", "windowfocus", "--sync", window)
    run_tool("xdotool", "key", "Tab")  # into the text, the caret at its start
    wait_for("the text to have the focus", lambda: box.atspi.Text.get_caret_offset(body) == 0)
    if isinstance(case.select[0], int):
        start, end = case.select
        box.atspi.Text.set_caret_offset(body, start)
        if not box.atspi.Text.add_selection(body, start, end):
            box.atspi.Text.set_selection(body, 0, start, end)
    else:
        for key in case.select:
            run_tool("xdotool", "key", key)
    last = None

    def copied():
        nonlocal last
        last = clipboard_text()
        return last == case.selected

    run_tool("xdotool", "key", case.key)
    try:
        wait_for("the clipboard", copied, SETTLE_TIMEOUT)
    except AssertionError:
        fail(f"clipboard after {case.key}: got {last!r:.200}, expected {case.selected!r:.200}")
    if tellbox.poll() is not None or visible_window_of(tellbox.pid) != window:
        fail(f"the box is gone after {case.key}")
    run_tool("xdotool", "key", "Tab")  # back to OK, which the case's close key answers


def line_breaks(text):
    """The character offsets where Pango, given all of text, allows a line break:
    pango_get_log_attrs, whose PangoLogAttr is a 32-bit word of flags, is_line_break
    its lowest bit (through ctypes: PyGObject cannot fill a caller's array)."""
    import ctypes
    pango = ctypes.CDLL("libpango-1.0.so.0")
    pango.pango_language_get_default.restype = ctypes.c_void_p
    pango.pango_get_log_attrs.argtypes = [ctypes.c_char_p, ctypes.c_int, ctypes.c_int,
                                          ctypes.c_void_p, ctypes.c_void_p, ctypes.c_int]
    data = text.encode()
    attrs = (ctypes.c_uint32 * (len(text) + 1))()
    pango.pango_get_log_attrs(data, len(data), -1, pango.pango_language_get_default(), attrs,
                              len(text) + 1)
    return {offset for offset, attr in enumerate(attrs) if attr & 1}


def check_height_as_laid_out(box, body, text):
    """The text area's bottom is its last line's, within a pixel."""
    read, screen = box.atspi.Text, box.atspi.CoordType.SCREEN
    _, top, _, height = box.extents_of(body)
    last = read.get_character_extents(body, len(text) - 1, screen)
    first = read.get_character_extents(body, 0, screen)
    if abs(first.y - top) > 1:
        fail(f"the text starts {first.y - top} pixels below its area's top")
    bottom = last.y + last.height
    if abs(bottom - (top + height)) > 1:
        fail(f"the text area is {height} pixels tall, the text laid out in it {bottom - top}")


def check_wrapped(lines, text, breaks):
    """One paragraph over several lines on screen, each character on one of them."""
    if len(lines) < 2:
        fail(f"the text is not wrapped: {len(lines)} line on screen")
    expect_equal("the lines on screen, joined", "".join(lines), text)
    if breaks == "blanks":
        cut = [line for line in lines[:-1] if not line.endswith(" ")]
        if cut:
            fail(f"{len(cut)} lines end inside a word, the first: {cut[0]!r}")
    elif breaks == "ideographs":
        misplaced = [line for line in lines[1:] if line[:1] in ("、", "。")]
        if misplaced:
            fail(f"{len(misplaced)} lines begin with a stop, the first: {misplaced[0]!r}")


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
    """What copying a box puts on the clipboard: its line breaks as line feeds."""
    text = re.sub(r"\r\n|\r", "\n", text)
    return f"{RULE}\n{title}\n{RULE}\n{text}\n{RULE}\nOK\n{RULE}\n"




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


def check_held_key_ignored(window, tellbox, key, title, text):
    """The box stays open while the key, held since before it opened, repeats; then the
    key is released. The repeats come once the box has handled its focus (there it notes
    the keys that are down); that it let them be is known once it has handled a copy
    pressed after them, as it handles its keys in order."""
    run_tool("xdotool", "windowfocus", "--sync", window)
    wait_until_active(Accessible(tellbox.pid))
    for _ in range(2):  # a held key repeats: presses without releases
        run_tool("xdotool", "keydown", key)
    wait_for_keys_handled(window, tellbox, title, text, f"the held {key}'s repeats")
    run_tool("xdotool", "keyup", key)


def wait_for_keys_handled(window, tellbox, title, text, what):
    """Until the box has handled every key sent before: it copies itself on Ctrl+C, sent
    after them; fails should it end first, or the copy not come."""
    run_tool("xdotool", "key", "ctrl+c")
    expected = copied_box(title.decode(errors="replace"), text)

    def handled():
        if tellbox.poll() is not None:
            fail(f"tellbox ended with {tellbox.returncode} on {what}")
        return clipboard_text() == expected

    wait_for(f"the box to copy itself after {what}", handled, SETTLE_TIMEOUT)
    if visible_window_of(tellbox.pid) != window:
        fail(f"the window is gone after {what}")


def show_again(window, box, tellbox, title, text, times):
    """Once the whole text is in, hides and shows the box so many times; then until the
    box has handled its being shown (a copy asked for after it)."""
    wait_for_text(box, body_of(box), text)
    for _ in range(times):
        run_tool("xdotool", "windowunmap", "--sync", window)
        run_tool("xdotool", "windowmap", "--sync", window)
    run_tool("xdotool", "windowfocus", "--sync", window)
    wait_for_keys_handled(window, tellbox, title, text, "being shown again")


def use_layouts(layouts):
    """Loads a keymap with these layouts (comma-separated) and, of several, locks the
    second one's group (Caps Lock switches groups in it)."""
    keymap = run_tool("setxkbmap", "-layout", layouts, "-option", "grp:caps_toggle", "-print")
    path = os.path.join(os.environ["XDG_RUNTIME_DIR"], "keymap.xkb")
    with open(path, "wb") as file:
        file.write(keymap)
    run_tool("xkbcomp", "-w0", path, os.environ["DISPLAY"])
    if "," in layouts:
        run_tool("xdotool", "key", "Caps_Lock")


def locales_needed():
    """The locales the rows read in that the system lacks. The build makes them once, in
    the folder PREBUILT_LOCALES names (tests/linux/CMakeLists.txt): localedef takes ten
    seconds of CPU for GB18030, far too long to spend inside a row on a busy machine."""
    return sorted({case.locale for case in CASES.values()
                   if getattr(case, "locale", "") and case.locale not in SYSTEM_LOCALES})


def make_locale(name, scratch):
    """The folder, for LOCPATH, that holds the locale name (language_TERRITORY.CHARSET):
    the one the build made it in, or else one of the run's own, where it is made now."""
    prebuilt = os.environ.get(PREBUILT_LOCALES)
    if prebuilt and os.path.isfile(os.path.join(prebuilt, name, "LC_CTYPE")):
        return prebuilt
    locales = os.path.join(scratch, "locales")
    os.makedirs(locales)
    source, _, charset = name.partition(".")
    # Shift_JIS has a yen sign for 0x5C, which localedef warns of.
    run_tool("localedef", "--no-archive", "--no-warnings=ascii", "-i", source, "-f", charset,
             os.path.join(locales, name), timeout=LOCALEDEF_TIMEOUT)
    return locales


def empty_font_configuration(scratch):
    """A fontconfig configuration that names no font, for FONTCONFIG_FILE."""
    path = os.path.join(scratch, "no-fonts.conf")
    with open(path, "w") as file:
        file.write('<?xml version="1.0"?>\n<fontconfig></fontconfig>\n')
    return path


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
    if close in ("Return", "Escape", "space", "alt+o"):  # OK has the focus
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
            case.before_reading(window, box, tellbox)
            body, button, text = check_box_content(box, case)
            check_placement(window, case)
            if case.parts_on_screen():
                check_parts_shown(box, body, button, case)
            case.while_open(window, text, tellbox)
            case.while_read(box, body, window, text, tellbox)
            case.end(window, button, box, request_close, processes, tellbox, stderr)


def cookie_file(scratch):
    """An authority file with a cookie for an X server (for its -auth)."""
    path = os.path.join(scratch, "server-cookie")
    run_tool("xauth", "-f", path, "add", ":0", "MIT-MAGIC-COOKIE-1", secrets.token_hex(16))
    return path


def no_window_environment(display, processes, scratch):
    """tellbox's environment for a NoWindow case's display."""
    if display == "none":
        return test_environment(XDG_RUNTIME_DIR=scratch)  # no Wayland socket to be found either
    if display == "no_cookie":
        env = start_x_desktop(processes, scratch, bus=False,
                              server_args=("-auth", cookie_file(scratch)))
        return {**env, "XAUTHORITY": "/nonexistent"}
    env = start_x_desktop(processes, scratch, bus=False)
    if display == "stopped":
        signal_group(processes.started[0], signal.SIGSTOP)
        return env
    if display == "x_socket_as_wayland":
        x_socket = f"/tmp/.X11-unix/X{env['DISPLAY'][1:]}"
        if not accepts_connections(x_socket):
            fail(f"the X server takes no connections on {x_socket}")
        env = {k: v for k, v in env.items() if k not in ("DISPLAY", "GDK_BACKEND")}
        return {**env, "WAYLAND_DISPLAY": x_socket}
    fail(f"unknown display: {display}")


def run_no_window_case(case, program, scratch):
    waits = case.display == "stopped"
    limit = endings.DISPLAY_WAIT + EXIT_TIMEOUT if waits else EXIT_TIMEOUT
    with Processes() as processes:
        env = no_window_environment(case.display, processes, scratch)
        started = time.monotonic()
        try:
            result = subprocess.run([program, "Hello, World"], env=env, capture_output=True,
                                    timeout=limit, start_new_session=True)
        except subprocess.TimeoutExpired:
            fail(f"tellbox still runs after {limit} s with no window")
        finally:
            if waits:  # so that it can end on SIGTERM, and clean up its socket
                signal_group(processes.started[0], signal.SIGCONT)
        waited = time.monotonic() - started
    expect_equal("exit status", result.returncode, 1)
    expect_equal("stdout", result.stdout, b"")
    if case.others:
        lines = result.stderr.splitlines(keepends=True)
        expect_equal("the last line on stderr", lines[-1:], [case.line])
        expect_equal("lines that say so", lines.count(case.line), 1)
    else:
        expect_equal("stderr", result.stderr, case.line)
    if waits and waited < endings.DISPLAY_WAIT - 1:
        fail(f"tellbox gave up after {waited:.1f} s, not {endings.DISPLAY_WAIT}")


def x_socket_of(env):
    return f"/tmp/.X11-unix/X{env['DISPLAY'][1:]}"


def block_sigalrm():
    signal.pthread_sigmask(signal.SIG_BLOCK, {signal.SIGALRM})


def read_manager_line(manager, word):
    """The manager's next line, which must begin with word; the time it tells, if any."""
    line = manager.stdout.readline().decode().split()
    if not line or line[0] != word:
        fail(f"the window manager said {line!r}, not {word!r}")
    return float(line[1]) if len(line) > 1 else None


def start_silent_manager(processes, env, manager, *args):
    started = processes.start([manager, *args], env=env, stdout=subprocess.PIPE)
    read_manager_line(started, "ready")
    return started


def run_hostile_start(case, options, scratch):
    waits = case.how.startswith("stopped")
    limit = endings.DISPLAY_WAIT + EXIT_TIMEOUT if waits else EXIT_TIMEOUT
    with Processes() as processes:
        env = start_x_desktop(processes, scratch, bus=False)
        server = processes.started[0]
        extra, proxy = {}, None
        if case.how == "stopped_sigalrm_blocked":
            signal_group(server, signal.SIGSTOP)
            extra = {"preexec_fn": block_sigalrm}
        elif case.how == "stopped_at_frame_request":
            start_silent_manager(processes, env, options.silent_frame_manager,
                                 "--stop", str(server.pid))
        elif case.how == "cut":
            proxy = XProxy(x_socket_of(env), cut_after=case.reads).__enter__()
            env = {**env, "DISPLAY": proxy.display}
        elif case.how == "refused":
            proxy = XProxy(x_socket_of(env)).__enter__()
            proxy.refuse(BAD_ALLOC, X_CREATE_PIXMAP)
            env = {**env, "DISPLAY": proxy.display}
        elif case.how == "few_files":
            extra = {"preexec_fn": lambda: resource.setrlimit(resource.RLIMIT_NOFILE,
                                                              (case.files, case.files))}
        else:
            fail(f"unknown start: {case.how}")
        started = time.monotonic()
        try:
            result = subprocess.run([options.program, "Hello, World"], env=env,
                                    capture_output=True, timeout=limit, start_new_session=True,
                                    **extra)
        except subprocess.TimeoutExpired:
            fail(f"tellbox still runs after {limit} s")
        finally:
            if waits:  # so that it can end on SIGTERM, and clean up its socket
                signal_group(server, signal.SIGCONT)
            if proxy:
                proxy.__exit__(None, None, None)
        waited = time.monotonic() - started
    stderr = result.stderr
    if case.others and stderr.endswith(case.line) and stderr.count(case.line) == 1:
        stderr = case.line
    expect_equal("exit status, stdout and stderr", (result.returncode, result.stdout, stderr),
                 (1, b"", case.line))
    if waits and waited < endings.DISPLAY_WAIT - 1:
        fail(f"tellbox gave up after {waited:.1f} s, not {endings.DISPLAY_WAIT}")


def wait_for_slow_window(tellbox):
    """The box's window on a slow display, within the time the box itself waits."""
    def shown():
        if tellbox.poll() is not None:
            fail(f"tellbox ended with {tellbox.returncode} before a window showed: "
                 f"{tellbox.stderr.read()!r}")
        return visible_window_of(tellbox.pid)

    started = time.monotonic()
    window = wait_for("the window", shown, endings.DISPLAY_WAIT + EXIT_TIMEOUT)
    print(f"the box showed after {time.monotonic() - started:.1f} s")
    return window


def check_on_the_screen(window):
    """Inside the screen, once the window has taken its place."""
    last = None

    def placed():
        nonlocal last
        last = geometry_of(window)
        return placement_fault(SCREEN, *last) in (None, "is not centred on the screen")

    try:
        wait_for("the window's place", placed, SETTLE_TIMEOUT)
    except AssertionError:
        x, y, width, height = last
        fail(f"the window {placement_fault(SCREEN, *last)}: {width}x{height} at {x},{y}")


def check_clear_of_struts(window):
    """Centred on the screen less the strips the struts reserve."""
    x, y, width, height = geometry_of(window)
    fault = placement_fault((SCREEN[0], SCREEN[1] - TOP_STRUT - BOTTOM_STRUT), x,
                            y - TOP_STRUT, width, height)
    if fault:
        fail(f"the window {fault} less its top {TOP_STRUT} and bottom {BOTTOM_STRUT} "
             f"pixels: {width}x{height} at {x},{y}")


def run_hostile_show(case, options, scratch):
    with Processes() as processes:
        env = start_x_desktop(processes, scratch, bus=False)
        use_desktop(env)
        command, extra, proxy, manager = [options.program, "Hello, World"], {}, None, None
        if case.how == "stderr_closed":
            env = {**env, "G_MESSAGES_DEBUG": "all"}
            command = ["sh", "-c", 'exec "$0" "$@" 2>&-', *command]
        elif case.how == "scale_1000":
            env = {**env, "GDK_SCALE": "1000"}
        elif case.how == "scale_minus_1":
            env = {**env, "GDK_SCALE": "-1"}
        elif case.how == "dpi_scale_1000":
            start_window_manager(processes, env)
            env = {**env, "GDK_DPI_SCALE": "1000"}
        elif case.how == "untitled_frame":
            manager = start_silent_manager(processes, env, options.silent_frame_manager,
                                           "--untitled")
        elif case.how == "slow_frame":
            manager = start_silent_manager(processes, env, options.silent_frame_manager)
            proxy = XProxy(x_socket_of(env), delay=case.delay).__enter__()
            env = {**env, "DISPLAY": proxy.display}
        elif case.how == "slow_struts":
            start_silent_manager(processes, env, sys.executable, "-c", STRUT_WINDOWS,
                                 str(case.windows))
            proxy = XProxy(x_socket_of(env), delay=case.delay).__enter__()
            env = {**env, "DISPLAY": proxy.display}
        elif case.how != "sigalrm":
            fail(f"unknown show: {case.how}")
        try:
            tellbox = processes.start(command, env=env, stdout=subprocess.DEVNULL,
                                      stderr=subprocess.PIPE, **extra)
            if case.how == "slow_struts":
                window = wait_for_slow_window(tellbox)
                waited = proxy.waited_on.count(0)  # the box's own connection, its first
                print(f"the box waited for {waited} round trips")
                if case.most_waits and waited > case.most_waits:
                    fail(f"the box waited for {waited} round trips until it showed, not at "
                         f"most {case.most_waits}")
                check_clear_of_struts(window)
            else:
                window, _ = wait_for_window(tellbox, "tellbox")
            if case.how == "stderr_closed":
                expect_equal("stderr", os.readlink(f"/proc/{tellbox.pid}/fd/2"), "/dev/null")
            if case.how == "dpi_scale_1000":
                check_on_the_screen(window)
            if case.how == "scale_minus_1":
                size = re.findall(r"(Width|Height): (\d+)",
                                  run_tool("xwininfo", "-id", window).decode())
                if any(int(value) < 50 for _, value in size):
                    fail(f"the box's window is {size}")
            if manager:
                asked = read_manager_line(manager, "request")
                ended = read_manager_line(manager, "map")
                limit = frame_wait_limit(case.delay) if case.delay else FRAME_WAIT / 2
                print(f"the frame wait took {ended - asked:.3f} s")
                if ended - asked > limit:
                    fail(f"the frame wait took {ended - asked:.2f} s, not at most {limit:.2f} s")
            if case.how == "sigalrm":
                os.kill(tellbox.pid, signal.SIGALRM)
                expected = -signal.SIGALRM

            else:
                press_key(window, "Return")
                expected = 0
            try:
                _, stderr = tellbox.communicate(timeout=EXIT_TIMEOUT)
            except subprocess.TimeoutExpired:
                fail(f"tellbox still runs {EXIT_TIMEOUT} s after the box was answered")
            expect_equal("exit status", tellbox.returncode, expected)
            if case.how != "stderr_closed":
                expect_equal("stderr", stderr, b"")
        finally:
            if proxy:
                proxy.__exit__(None, None, None)


def run_case(case, options, scratch):
    if isinstance(case, NoWindow):
        run_no_window_case(case, options.program, scratch)
    elif isinstance(case, HostileStart):
        run_hostile_start(case, options, scratch)
    elif isinstance(case, HostileShow):
        run_hostile_show(case, options, scratch)
    else:
        run_window_case(case, options.program, options.request_close, scratch)


if __name__ == "__main__":
    if sys.argv[1:] == ["--locales"]:  # for the build, which makes them
        print(";".join(locales_needed()))
        sys.exit(0)
    sys.exit(run_driver(__doc__, CASES, {"program": "the tellbox to test",
                                         "request-close": "the request_close helper",
                                         "silent-frame-manager":
                                             "the silent_frame_manager helper"}, run_case))
