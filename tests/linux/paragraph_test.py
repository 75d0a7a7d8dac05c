#!/usr/bin/env python3
"""One long paragraph in the Linux box on an Xvfb, read over AT-SPI, in Latin, Japanese,
Arabic and Hebrew at 5 KB, 20 KB and 200 KB: the view cuts such a paragraph into pieces,
and no cut may show. Every line but the last is full (the next line's first word, or
character where the line wraps at characters, would not have fitted after it), every
line starts at the paragraph's own edge (left in Latin and Japanese, right in Arabic and
Hebrew), and End on a line puts the caret on that line, never on the next one's start.
The same rows run on Weston (in a window on an Xvfb of its own, whose keyboard it takes),
named with _wayland. With TELLBOX_SHOTS set to a folder, a screenshot of the box (xwd, then
PNG; on Weston, of Weston's window) is saved there."""
import os
import subprocess
import sys
from dataclasses import dataclass

import desktops_test
from desktop import (Accessible, Processes, body_of, fail, read_until,
                     run_driver, run_tool, start_x_desktop, use_desktop, wait_for,
                     wait_for_window, wait_until_active)

SCRIPTS = {
    "latin": ("Lorem ipsum dolor sit amet consectetur adipiscing elit. ", False),
    # (a blank after every few sentences, where a text this long goes into arguments)
    "japanese": ("日本語の文章は空白なしで続きます。文章を読む。文章を書く。 ", False),
    "arabic": ("مرحبا بالعالم هذا نص عربي ", True),
    "hebrew": ("שלום עולם טקסט ", True),
}
SIZES = {"5k": 5_000, "20k": 20_000, "200k": 200_000}
ARGUMENT_BYTES = 100_000  # one argv string holds at most 128 KiB: longer texts are joined
CARET_TIMEOUT = 5.0  # seconds at most for the box to move its caret on a key


@dataclass(frozen=True)
class Paragraph:
    script: str
    size: int
    wayland: bool = False  # on Weston instead of an Xvfb

    def text(self):
        phrase, _ = SCRIPTS[self.script]
        text = phrase * (self.size // len(phrase.encode()) + 1)
        return text[:len(text) - 1].rstrip()  # whole words, ending in a letter

    def args(self):
        """The text in arguments the program joins with blanks (it splits at blanks),
        then its title."""
        text, args = self.text(), []
        while len(text.encode()) > ARGUMENT_BYTES:
            cut = text.rfind(" ", 0, ARGUMENT_BYTES // 4)
            if cut <= 0:
                fail("no blank to join the text's arguments at")
            args.append(text[:cut].encode())
            text = text[cut + 1:]
        args.append(text.encode() + b", Paragraph")
        return args


CASES = {f"{script}_{size}{'_wayland' if wayland else ''}": Paragraph(script, bytes_, wayland)
         for wayland in (False, True) for script in SCRIPTS for size, bytes_ in SIZES.items()}


def check_lines(box, body, case):
    """Each line full, and starting at the paragraph's edge."""
    atspi, read = box.atspi, box.atspi.Text
    screen = atspi.CoordType.SCREEN
    area = atspi.Component.get_extents(body, screen)
    count = read.get_character_count(body)
    right_to_left = SCRIPTS[case.script][1]
    lines, offset = [], 0
    while offset < count:
        line = read.get_string_at_offset(body, offset, atspi.TextGranularity.LINE)
        if line.end_offset <= offset:
            fail(f"no progress through the lines at offset {offset}")
        lines.append((line.start_offset, line.end_offset, line.content))
        offset = line.end_offset
    if len(lines) < 3:
        fail(f"{len(lines)} lines: the paragraph is not long enough to wrap")
    faults = []
    for number, (start, end, content) in enumerate(lines):
        first = read.get_character_extents(body, start, screen)
        edge = first.x + first.width if right_to_left else first.x
        wanted = area.x + area.width if right_to_left else area.x
        # The first character's far edge: a few pixels of padding and the caret's room.
        if abs(edge - wanted) > 12:
            faults.append(f"line {number} (character {start}) starts at x {edge}, "
                          f"the paragraph's edge is at {wanted}")
        if number == len(lines) - 1:
            break
        # Full: its ink and the next line's first word would not fit together.
        ink = content.rstrip(" ")
        next_start, _, next_content = lines[number + 1]
        word = next_content.split(" ")[0] if " " in next_content else next_content[:1]
        if not ink or not word:
            continue
        left = min(read.get_character_extents(body, start + i, screen).x
                   for i in (0, len(ink) - 1))
        right = max(read.get_character_extents(body, start + i, screen).x +
                    read.get_character_extents(body, start + i, screen).width
                    for i in (0, len(ink) - 1))
        word_width = sum(read.get_character_extents(body, next_start + i, screen).width
                         for i in range(len(word)))
        blank = read.get_character_extents(body, start + len(ink), screen).width \
            if len(ink) < len(content) else 0
        if (right - left) + blank + word_width <= area.width - 12:
            faults.append(f"line {number} (characters {start} to {end}) is {right - left} "
                          f"pixels wide, and '{word}' ({word_width} pixels) would have fitted "
                          f"in {area.width}")
    if faults:
        fail(f"{len(faults)} of {len(lines)} lines: " + "; ".join(faults[:4]))
    return lines


def focus(window):
    """The box's window focused (on X11; on Weston it has the keyboard once active)."""
    if window is not None:
        run_tool("xdotool", "windowfocus", "--sync", window)


def check_end_key(box, body, window, lines):
    """End on lines across the paragraph keeps the caret on the line: at its last
    character (before the blank that ends it), where GTK's view puts it."""
    read = box.atspi.Text
    focus(window)
    run_tool("xdotool", "key", "Tab")  # into the text
    wait_for("the text to have the focus", lambda: read.get_caret_offset(body) == 0)
    step = max(1, len(lines) // 40)
    for start, end, content in lines[:-1:step]:
        read.set_caret_offset(body, start)
        read_until(lambda: read.get_caret_offset(body), lambda at, s=start: at == s,
                   CARET_TIMEOUT, "the caret at the line's start")
        run_tool("xdotool", "key", "End")
        wanted = end - 1
        at = read_until(lambda: read.get_caret_offset(body), lambda at, w=wanted: at == w,
                        CARET_TIMEOUT, "the caret after End")
        if at != wanted:
            fail(f"End on the line {start} to {end} ({content[:20]!r}...) put the caret at "
                 f"{at}, not {wanted}")
    run_tool("xdotool", "key", "Tab")  # back to OK


def screenshot(window, path):
    run_tool("xwd", "-silent", *(("-id", window) if window else ("-root",)), "-out",
             path + ".xwd")
    subprocess.run(["convert", path + ".xwd", path], check=True)
    os.unlink(path + ".xwd")


def run_case(case, options, scratch):
    with Processes() as processes:
        if case.wayland:
            env = desktops_test.start_nested_weston(processes, scratch)
        else:
            env = start_x_desktop(processes, scratch, 1024, 768)
            use_desktop(env)
        tellbox = processes.start([options.program, *case.args()], env=env,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        window = None if case.wayland else wait_for_window(tellbox, "tellbox")[0]
        box = Accessible(tellbox.pid)
        body = body_of(box)
        if case.wayland:
            wait_until_active(box)
        read = box.atspi.Text
        text = case.text()
        wait_for("the whole text in the view", lambda: read.get_character_count(body) == len(text))
        whole = read.get_text(body, 0, read.get_character_count(body))
        if whole != text:
            fail("the text read over AT-SPI is not the text")
        lines = check_lines(box, body, case)
        check_end_key(box, body, window, lines)
        shots = os.environ.get("TELLBOX_SHOTS")
        if shots:
            # Around the first cuts (the view cuts a piece about every 4 KiB): the caret
            # there, and the view scrolled to it.
            os.makedirs(shots, exist_ok=True)
            run_tool("xdotool", "key", "Tab")  # into the text
            for at in (4_100, 8_200):
                offset = len(text.encode()[:at].decode(errors="ignore"))
                read.set_caret_offset(body, offset)
                read_until(lambda: read.get_caret_offset(body), lambda o, w=offset: o == w,
                           CARET_TIMEOUT, "the caret")
                wait_for("the caret's line on screen",
                         lambda o=offset: read.get_character_extents(
                             body, o, box.atspi.CoordType.SCREEN).y >= 0)
                where = "_wayland" if case.wayland else ""
                screenshot(window,
                           os.path.join(shots, f"{case.script}_{case.size}{where}_{at}.png"))
        focus(window)
        run_tool("xdotool", "key", "Return")
        if tellbox.wait(timeout=10) != 0:
            fail(f"the box ended with status {tellbox.returncode}")


if __name__ == "__main__":
    sys.exit(run_driver(__doc__, CASES, {"program": "the tellbox to test"}, run_case))
