#!/usr/bin/python3
"""What the Orca screen reader says for the Linux tellbox: one case of the table below
per run, next to GTK's own alert on the same text and title.

Each run takes the machine's Orca lock (one Orca per user and machine), starts its own
Xvfb with a session bus, Openbox, a speech dispatcher whose ALSA output goes to a file,
and Orca with its own HOME, XDG folders and preferences, and reads what Orca speaks from
its debug log. GTK's alert (a GtkMessageDialog of the INFO type, made by gtk_alert.py)
comes first: what Orca says for it shows whether Orca itself still speaks as it did.
Then tellbox: on appearing, the box must be announced with its title (an untitled box
as GTK's own: "Information"; a long one's leading part and a note that it goes on), as
a dialog, with its message as GTK's alert's is, then the OK button, nothing else; the
braille line shows the same, with the message; Orca's "read title" says the name it
was announced with; a box with an empty message has no other Tab stop than OK; Ctrl+X
in the read-only text does nothing, Ctrl+C copies the selection; Tab moves to the text with
the caret on its first line, Down, Up, Ctrl+End and Ctrl+Home read the lines they reach,
Orca's say-all (KP_Add) reads every word, also of lines out of view, Tab goes back to OK
and the case's key (Enter or Escape, on OK or in the text) closes the box with status 0.
The box, its icon and its text are also read over AT-SPI.

    orca_test.py --list
    orca_test.py --program PATH --gtk-alert PATH CASE
"""

import os
import shutil
import subprocess
import sys
from typing import NamedTuple

import usage

from desktop import (EXIT_TIMEOUT, MESSAGE_GOES_ON, ORCA_TIMEOUT, SPOKEN_MESSAGE_CHARS,
                     TITLE_GOES_ON, UNTITLED, Accessible, Processes, body_of, clipboard_text,
                     expect_alert, expect_equal, expect_quiet_ok, fail, numbered_lines, orca_home,
                     orca_turn, run_driver, run_tool, start_orca, start_window_manager,
                     start_x_desktop, use_desktop, wait_for, wait_for_text)

SKIPPED = 77  # the tests' SKIP_RETURN_CODE
# The barrier after what Orca was to say: a Shift pressed then, whose echo Orca says once
# it has said everything it was told before (it speaks in order).
BARRIER_KEY, BARRIER_ECHO = "Shift_L", "left shift "
RETURN_ECHO = "return "
# A paragraph the view shows in two parts (its cut at character 4,095, after a blank):
# one sentence, so that say-all reads it in one utterance.
CUT_PARAGRAPH = "word " * 1000 + "end."
CUT_AT = 4095
# Orca's echo of the keys the test presses: not what it says for the box.
KEY_ECHO = {"tab ", "left control ", "plus ", "return ", "escape ", "left shift ", "x ", "c ",
            "insert ", "enter "}
READ_TITLE = "Insert+KP_Enter"  # Orca's "read title", in its desktop layout
HEBREW = "שלום עולם הגיבוי הסתיים"
ARABIC = "مرحبا بالعالم هذا نص عربي"
# A title too long to announce whole (10,200 characters), in Latin and Arabic letters.
LONG_TITLE = "Title " * 1700
LONG_ARABIC_TITLE = "عنوان طويل " * 930


class Case(NamedTuple):
    args: list  # tellbox's words, as bytes
    title: str  # the box's title, as Orca is given it
    text: str  # the message
    close: str = "Return"  # the key that closes the box at the end, with the focus on OK
    close_in_text: bool = False  # that key is pressed in the text instead
    reference: bool = True  # GTK's alert on the same text first; else the message is cut
    say_all: bool = True  # say-all reads the whole text (too long a text takes too long)
    # Instead of the lines: the caret put at this offset, then Right pressed and each
    # character read as the text holds it (a long paragraph's cut in the view between).
    by_character: tuple = ()
    whole_utterance: bool = False  # say-all hands the one paragraph on in one piece
    # In the text: Shift+Right this many times, then Ctrl+X (which does nothing in the
    # read-only text: no copy, and Orca says nothing of a cut) and Ctrl+C, which copies
    # the selection, as Orca says.
    select_and_copy: int = 0


CASES = {
    "short": Case([b"Backup finished, Nightly backup"], " Nightly backup", "Backup finished"),
    "two_lines": Case([b'"Disk C: 90% full,\\nplease clean up", Disk monitor'], " Disk monitor",
                      "Disk C: 90% full,\nplease clean up", close="Escape", close_in_text=True),
    "lines_200": Case(["\\n".join(numbered_lines(200)).encode() + b", Log"], " Log",
                      "\n".join(numbered_lines(200))),
    "usage": Case([], usage.CAPTION, usage.TEXT),
    # Too long to announce whole: its leading lines, then a pointer to the text.
    "lines_2000": Case(["\\n".join(numbered_lines(2000)).encode() + b", Log"], " Log",
                       "\n".join(numbered_lines(2000)), reference=False, say_all=False,
                       close_in_text=True),
    # Moving by character across the cut of a long paragraph reads each character once,
    # as anywhere else: no blank of the view's own.
    "long_paragraph_by_character": Case([CUT_PARAGRAPH.encode() + b", Words"], " Words",
                                        CUT_PARAGRAPH, reference=False, say_all=False,
                                        by_character=(CUT_AT - 3, 6)),
    # Say-all reads a long paragraph as one utterance, without a pause at its cut.
    "long_paragraph_said_whole": Case([CUT_PARAGRAPH.encode() + b", Words"], " Words",
                                      CUT_PARAGRAPH, reference=False, whole_utterance=True),
    "selection_copied_not_cut": Case([b"Backup finished, Nightly backup"], " Nightly backup",
                                     "Backup finished", select_and_copy=6),
    "hebrew": Case([f"{HEBREW},{HEBREW}".encode()], HEBREW, HEBREW, select_and_copy=4),
    "arabic": Case([f"{ARABIC},{ARABIC}".encode()], ARABIC, ARABIC, close_in_text=True),
    # No title: named as GTK's own untitled dialog, which "read title" says.
    "untitled": Case([b"Backup finished,"], "", "Backup finished"),
    "untitled_hebrew": Case([f"{HEBREW},".encode()], "", HEBREW),
    # An empty message is no Tab stop: Tab stays on OK.
    "empty_message": Case([b", Nightly backup"], " Nightly backup", "", reference=False),
    "empty_message_arabic": Case([f",{ARABIC}".encode()], ARABIC, "", reference=False),
    # A title too long to announce whole: its leading words and a note that it goes on,
    # in speech, on the braille line and for "read title".
    "long_title": Case([f"Backup finished,{LONG_TITLE}".encode()], LONG_TITLE,
                       "Backup finished"),
    "long_title_arabic": Case([f"{ARABIC},{LONG_ARABIC_TITLE}".encode()], LONG_ARABIC_TITLE,
                              ARABIC),
}


class Listener:
    """What Orca has said since the last step, step by step, but its key echo."""

    def __init__(self, orca_log):
        self.log = orca_log
        self.heard = len(self.spoken())

    def spoken(self):
        return [said for said in self.log.spoken() if said not in KEY_ECHO]

    def settle(self, key=BARRIER_KEY, echo=BARRIER_ECHO):
        """Presses key (the barrier key unless named), then waits until Orca has echoed
        it: all it was told before is said by then. (An echo is no utterance of the
        box's: spoken leaves it.) A key that closes the window Orca is in is echoed too;
        with no window left, Orca then says nothing more."""
        echoes = self.log.spoken().count(echo)
        run_tool("xdotool", "key", key)
        wait_for(f"Orca to echo {key}", lambda: self.log.spoken().count(echo) > echoes,
                 ORCA_TIMEOUT)

    def close(self, process, what):
        """Closes process's window with Return; once Orca has echoed it and been told
        that the process has gone, what Orca said is not checked. (A box started sooner,
        on a loaded machine, is announced as its focus's context, without the pause
        after its message.) Returns the process's status."""
        gone = len(self.log.apps_gone())
        self.settle("Return", RETURN_ECHO)
        status = process.wait(EXIT_TIMEOUT)
        wait_for(f"Orca to see {what} go", lambda: len(self.log.apps_gone()) > gone,
                 ORCA_TIMEOUT)
        self.heard = len(self.spoken())
        return status

    def skip(self):
        """What Orca says up to now, once it is said, is not checked."""
        self.settle()
        self.heard = len(self.spoken())

    def after(self, what, count):
        """The next count utterances, and any more Orca says before the barrier."""
        wait_for(f"Orca to say {count} things {what}",
                 lambda: len(self.spoken()) >= self.heard + count, ORCA_TIMEOUT)
        self.settle()
        said = self.spoken()[self.heard:]
        self.heard += len(said)
        return said

    def until(self, what, last, then=lambda: None):
        """What Orca says up to and with last, and any more it says before the barrier
        (pressed once then() has run)."""
        wait_for(f"Orca to say {last!r} {what}", lambda: last in self.spoken()[self.heard:],
                 ORCA_TIMEOUT)
        then()
        self.settle()
        said = self.spoken()[self.heard:]
        self.heard += len(said)
        return said

    def expect(self, what, expected):
        expect_equal(f"what Orca said {what}", self.after(what, len(expected)), expected)

    def through_title(self, what, title):
        """What Orca says until it has answered "read title" with title (the end of what
        it had to say for the steps before)."""
        *modifiers, last = READ_TITLE.split("+")
        held = list(modifiers)

        def release():  # before the barrier: Orca takes a key with its own modifier held
            while held:  # as a command of its own, and echoes none
                run_tool("xdotool", "keyup", held.pop())

        for modifier in modifiers:
            run_tool("xdotool", "keydown", modifier)
        run_tool("xdotool", "key", last)
        try:
            return self.until(what, title, release)
        finally:
            release()

    def expect_quiet(self, what, title):
        """Orca said nothing since the last step: "read title" then gets only the title
        as its answer."""
        expect_equal(f"what Orca said {what}, then for read title",
                     self.through_title(what, title), [title])

    def key(self, key, expected, what=None):
        """Presses key and expects what Orca says after it. A chord such as ctrl+Home has
        its modifiers held until Orca has spoken: Orca takes them from the last key event
        it saw, and after the modifier's release it would read Home alone (a character,
        not the line)."""
        *modifiers, last = key.split("+")
        for modifier in modifiers:
            run_tool("xdotool", "keydown", modifier)
        run_tool("xdotool", "key", last)
        try:
            wait_for(f"Orca to say something after {key}",
                     lambda: len(self.spoken()) > self.heard, ORCA_TIMEOUT)
        finally:
            for modifier in modifiers:
                run_tool("xdotool", "keyup", modifier)
        self.expect(what or f"after {key}", expected)


def with_full_stop(said):
    return said if said.endswith((".", "?", "!", ":")) else said + "."


def as_announced(name, message):
    """The box's name, its role and its message as Orca announces them, in one
    utterance with a full stop."""
    return with_full_stop(" ".join([name, "dialog"] + ([message] if message else [])))


def told_name(case):
    """The box's name as it is announced: its title, an untitled box's GTK name."""
    return case.title or UNTITLED


def as_read_line(line):
    """A line as Orca reads it when the caret moves onto it."""
    return line if line.strip() else "blank"


def expect_focused_line(said, line):
    """The caret's line as Orca reads it with the text that gets the focus, after the
    text's role: with a full stop where it ends without punctuation."""
    line = as_read_line(line)
    if said[:1] != ["read only text."] or said[1:] not in ([line], [line + "."]):
        fail(f"after Tab Orca said {said!r}, expected 'read only text.' and {line!r}")


def appear(listener, what, start):
    """Starts a box with start(); returns the process and what Orca said for it, up to
    its OK button. A window whose activation the application's accessibility bridge
    drops (it may, while it is still learning which events the screen reader listens
    to: GTK's alert too, a few times in a hundred) is announced by its focus: alone, or
    with the window as the focus's context, whose utterance then lacks the pause (the
    full stop) that Orca gives a window it presents; such a box is closed and shown once
    more."""
    process = start()
    said = listener.until(what, "OK push button.")
    if said != ["OK push button."] and not as_focus_context(said):
        return process, said
    print(f"Orca heard only the focus {what}: shown once more: {said!r}")
    listener.close(process, "the box")
    process = start()
    return process, listener.until(what, "OK push button.")


def as_focus_context(said):
    """Whether the window was announced as its focus's context: its utterance, the last
    before the OK button's, ends in a letter, where the pause after it would have put a
    full stop."""
    return len(said) >= 2 and said[-1] == "OK push button." and said[-2][-1:].isalnum()


def announce_gtk_alert(listener, processes, env, gtk_alert, case, text):
    """GTK's alert on the text: what Orca says for its message, which must be the text
    itself as the reference was measured."""
    alert, said = appear(listener, "for GTK's alert", lambda: processes.start(
        ["/usr/bin/python3", gtk_alert, text, case.title], env=env))
    message = said[1] if len(said) == 3 else None
    expect_equal("what Orca said for GTK's alert (Orca itself changed?)", said,
                 ["alert Information.", message, "OK push button."])
    if message.rstrip(".") != text.rstrip("."):
        fail(f"Orca read GTK's alert's message as {message!r} (Orca itself changed?)")
    if listener.close(alert, "GTK's alert") != 0:
        fail("GTK's alert did not end with status 0")
    return message


def expect_cut_message(said, text):
    """The message's leading part, at least a few lines or words, then the pointer."""
    part = said.removesuffix(MESSAGE_GOES_ON).rstrip("\n")
    if len(part) < 20 or not text.startswith(part) or not said.endswith(MESSAGE_GOES_ON) \
            or len(said) > SPOKEN_MESSAGE_CHARS + len(MESSAGE_GOES_ON) + 1:
        fail(f"the long message was announced as {said[:80]!r}...{said[-80:]!r}")


def read_in_text(listener, box, text_node, case):
    """The text from the keyboard, as the task's user would: Tab in, lines, say-all, Tab
    out."""
    lines = box.lines_of(text_node)
    run_tool("xdotool", "key", "Tab")
    expect_focused_line(listener.after("after Tab", 2), lines[0])
    if case.by_character:
        by_character(listener, box, text_node, case)
        return
    if case.select_and_copy:
        select_and_copy(listener, box, text_node, case)
        return
    listener.key("Down", [as_read_line(lines[min(1, len(lines) - 1)])])
    listener.key("Up", [as_read_line(lines[0])])
    listener.key("ctrl+End", [as_read_line(lines[-1])])
    listener.key("ctrl+Home", [as_read_line(lines[0])])
    if case.whole_utterance:
        say_all_in_one(listener, case.text)
    elif case.say_all:
        say_all(listener, lines)
    if not case.close_in_text:
        listener.key("Tab", ["OK push button."])


def select_and_copy(listener, box, text_node, case):
    """Shift with the arrow that moves forward in the text's direction selects its
    first characters; Ctrl+X then does nothing (the clipboard as it was, and Orca
    quiet), and Ctrl+C copies them, as Orca says."""
    forward = "Left" if is_right_to_left(case.text) else "Right"
    count = case.select_and_copy
    for _ in range(count):
        run_tool("xdotool", "keydown", "shift")
        run_tool("xdotool", "key", forward)
        run_tool("xdotool", "keyup", "shift")
    text = box.atspi.Text
    wait_for(f"the first {count} characters to be selected", lambda: text.get_n_selections(
        text_node) == 1 and text.get_selection(text_node, 0).end_offset == count)
    listener.through_title("after the selection", told_name(case))
    before = clipboard_text()
    run_tool("xdotool", "keydown", "ctrl")
    run_tool("xdotool", "key", "x")
    run_tool("xdotool", "keyup", "ctrl")
    listener.expect_quiet("after Ctrl+X in the read-only text", told_name(case))
    expect_equal("the clipboard after Ctrl+X", clipboard_text(), before)
    listener.key("ctrl+c", ["Copied selection to clipboard."])
    wait_for("the selection on the clipboard", lambda: clipboard_text() == case.text[:count])
    listener.key("Tab", ["OK push button."])


def is_right_to_left(text):
    """Whether the text's first strong letter is Hebrew or Arabic."""
    for letter in text:
        if "\u0590" <= letter <= "\u08ff":
            return True
        if letter.isalpha():
            return False
    return False


def say_all(listener, lines):
    """Orca's say-all from the caret, at the start: every word of the text in order, also
    those on lines out of view."""
    pieces = len(listener.log.handed_on())
    run_tool("xdotool", "key", "KP_Add")  # say-all, from the caret
    words = "\n".join(lines).split()

    def read_all():  # the text's words, one after the other, as the pieces say them
        said = " ".join(listener.log.handed_on()[pieces:]).split()
        return any(said[at:at + len(words)] == words for at in range(len(said)))

    wait_for("say-all to read every line", read_all, ORCA_TIMEOUT)
    listener.skip()


def by_character(listener, box, text_node, case):
    """The caret put at the case's offset (over AT-SPI, as a screen reader's own
    commands put it), then Right pressed: Orca reads the characters after it, one a
    key, as the text holds them."""
    start, presses = case.by_character
    box.atspi.Text.set_caret_offset(text_node, start)
    listener.skip()  # what Orca says for the caret's jump is not checked
    for offset in range(start + 1, start + 1 + presses):
        listener.key("Right", [case.text[offset]])


def say_all_in_one(listener, text):
    """Orca's say-all from the caret hands the whole paragraph to speech as one piece."""
    pieces = len(listener.log.handed_on())
    run_tool("xdotool", "key", "KP_Add")
    words = text.split()

    def handed_whole():
        return any(piece.split() == words for piece in listener.log.handed_on()[pieces:])

    try:
        wait_for("say-all to hand the paragraph on in one piece", handed_whole, ORCA_TIMEOUT)
    except AssertionError:
        handed = listener.log.handed_on()[pieces:]
        fail(f"say-all handed the paragraph on in {len(handed)} pieces, of "
             f"{[len(piece.split()) for piece in handed]} words")
    listener.skip()


def expect_announced(said, case, gtk_message, name):
    """The box's name (its title), role and message as Orca reads GTK's alert's (or,
    cut, its leading lines and a pointer to the text), then the OK button."""
    if case.reference or not case.text:
        expect_equal("what Orca said for the box", said,
                     [as_announced(name, gtk_message or ""), "OK push button."])
        return
    expect_equal("what Orca said for the box, but its message", [said[-1], len(said)],
                 ["OK push button.", 2])
    start = f"{name} dialog "
    if not said[0].startswith(start):
        fail(f"the box was announced as {said[0][:80]!r}, not starting with {start[:80]!r}")
    expect_cut_message(said[0].removeprefix(start), case.text)


def expect_brailled(listener, box):
    """The braille line once the box has appeared: the application, the box's name, its
    role, its message as announced, and the focused OK button."""
    told = [box.window.get_name(), "dialog", box.window.get_description()]
    expected = " ".join(["tellbox application"] + [part for part in told if part] +
                        ["OK push button"])
    lines = []

    def shown():
        lines[:] = listener.log.brailled()[-1:]
        return lines == [expected]

    try:
        wait_for("the braille line to show the box", shown, ORCA_TIMEOUT)
    except AssertionError:
        fail(f"the braille line is {lines[-1][:160] if lines else None!r}..., expected "
             f"{expected[:160]!r}... ({len(lines[-1]) if lines else 0} cells, "
             f"expected {len(expected)})")


def expect_told_title(listener, box, case):
    """Orca's "read title" says the name the box was announced with: its title, or a
    long one's leading part and a note that it goes on, or GTK's name of an untitled
    dialog; never its message."""
    name = box.window.get_name()
    if case.title and len(case.title) > SPOKEN_MESSAGE_CHARS and \
            not name.endswith(TITLE_GOES_ON):
        fail(f"the long title is named {name[-80:]!r}")
    listener.key(READ_TITLE, [name])


def run_case(case, options, scratch):
    runtime = os.path.join(scratch, "runtime")
    os.mkdir(runtime, 0o700)
    with orca_turn(), Processes() as processes:
        env = start_x_desktop(processes, runtime, **orca_home(scratch))
        use_desktop(env)
        start_window_manager(processes, env)
        listener = Listener(start_orca(processes, env, scratch))
        try:
            check_box(case, options, processes, env, scratch, listener)
        except AssertionError as failure:
            raise AssertionError(f"{failure}\nOrca's last words: {listener.log.spoken()[-6:]!r}")


def check_box(case, options, processes, env, scratch, listener):
    """GTK's alert, then the box, on the desktop of env, listened to by Orca."""
    gtk_message = None
    if case.reference:
        gtk_message = announce_gtk_alert(listener, processes, env, options.gtk_alert, case,
                                         case.text)
        listener.heard = len(listener.spoken())

    with open(os.path.join(scratch, "stderr"), "w+b") as stderr:
        tellbox, said = appear(listener, "for the box", lambda: processes.start(
            [options.program, *case.args], env=env, stdout=subprocess.DEVNULL, stderr=stderr))
        box = Accessible(tellbox.pid)
        text_node = body_of(box)
        wait_for_text(box, text_node, case.text)
        expect_alert(box, case.title, case.text)
        expect_announced(said, case, gtk_message, box.window.get_name())
        expect_equal("icons", len(box.with_role("ICON")), 1)
        expect_brailled(listener, box)
        expect_told_title(listener, box, case)
        if case.text:
            read_in_text(listener, box, text_node, case)
        else:
            run_tool("xdotool", "key", "Tab")
            listener.expect_quiet("after Tab in a box with an empty message", told_name(case))
        run_tool("xdotool", "key", case.close)
        expect_quiet_ok(tellbox, stderr, f"tellbox still runs after {case.close}")


def missing_programs():
    return [name for name in ("orca", "speech-dispatcher", "openbox") if not shutil.which(name)]


def main():
    if missing_programs() and "--list" not in sys.argv[1:]:
        print(f"SKIP: not installed: {', '.join(missing_programs())}")
        return SKIPPED
    return run_driver(__doc__, CASES, {"program": "the tellbox to test",
                                       "gtk-alert": "gtk_alert.py, GTK's own alert"}, run_case)

if __name__ == "__main__":
    sys.exit(main())
