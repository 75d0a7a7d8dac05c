#!/usr/bin/python3
"""The box in its user's language and script: one locale on one display per run, on an
Xvfb (x11) or the kit's headless Weston (wayland) of the run's own.

Each run shows the same box of a message in the locale's language, first in the C
locale (C.UTF-8), then in the locale, and checks:
- the text stands on the box's own background: the box's commonest colour on a
  screenshot is the C box's, covers most of it, and the dark pixels (the text's ink)
  are about as many as in the C box (no dark patch, no text gone);
- OK's name and key binding are those of GTK's own message dialog (tests/linux/
  gtk_alert.py) in the same locale, read over AT-SPI; on X11, Ctrl+C copies the box
  with OK as its name reads;
- the direction: in Arabic and Hebrew the box is mirrored (the icon right of the text,
  OK left of it), in the rest it is not; a left-to-right line reads left to right, a
  right-to-left line right to left (the characters' places on screen);
- the usage box (no words given), --help and the line on stderr with no display in the
  locale's words: the build's catalog for the locales it translates, the program's own
  English in the rest;
- the answer: Enter on X11, the usage box OK's mnemonic where it is a Latin letter (OK's
  action on Weston, which has no keyboard), status 0 and nothing on stderr.
A machine without the locale's data, its fonts or GTK's catalog for it skips the row,
saying which.

    locale_test.py --list
    locale_test.py --locales   (the locales the build makes, for LOCPATH)
    locale_test.py --program PATH --gtk-alert PATH --catalogs DIR CASE

The environment variable TELLBOX_LOCALES names the folder the build made the locales in;
TELLBOX_LOCALE_SHOTS, where set, a folder to keep each row's screenshot in.
"""

import gettext
import glob
import os
import re
import shutil
import subprocess
import sys
from dataclasses import dataclass

import endings
import usage
from desktop import (clipboard_text, lit_area, EXIT_TIMEOUT, Accessible, Processes, Skipped, body_of, expect_equal,
                     expect_quiet_ok, fail, run_driver, run_tool, start_wayland_desktop,
                     start_x_desktop, use_desktop, wait_for, wait_for_text, wait_for_window)

PREBUILT_LOCALES = "TELLBOX_LOCALES"
SHOTS = "TELLBOX_LOCALE_SHOTS"
REFERENCE_LOCALE = "C.UTF-8"
LIGHT = "60%"  # lighter than this: the box's own background, on a black or dark screen
DARK = 96  # of 255, in luma: a pixel of the text's ink, or of a dark patch
COMMONEST_SHARE = 0.5  # at least, of the box: its own background
INK_RANGE = (0.5, 1.5)  # the locale box's dark pixels, against the C box's
INK_SLACK = 0.01  # of the box's pixels: OK's label differs
GTK_LOCALE_DIR = "/usr/share/locale"


@dataclass(frozen=True)
class Language:
    """A locale's row: its message (no ASCII comma) and title in its language; the
    fontconfig language its script needs; whether the program has a catalog for it."""
    message: str
    title: str
    fonts: str
    rtl: bool = False
    translated: bool = False


# The right-to-left messages have a left-to-right line of their own as well.
LTR_LINE = "Backup done: 42 files"
LANGUAGES = {
    "zh_CN": Language("备份已完成：所有文件都已复制到外部磁盘。", "备份", "zh-cn"),
    "zh_TW": Language("備份已完成：所有檔案都已複製到外接磁碟。", "備份", "zh-tw"),
    "ja_JP": Language("バックアップが完了しました。すべてのファイルを外部ディスクにコピーしました。",
                      "バックアップ", "ja"),
    "ko_KR": Language("백업이 끝났습니다. 모든 파일을 외장 디스크에 복사했습니다.", "백업", "ko"),
    "th_TH": Language("สำรองข้อมูลเสร็จแล้ว ไฟล์ทั้งหมดถูกคัดลอกไปยังดิสก์ภายนอก", "สำรองข้อมูล", "th"),
    "ar_EG": Language("اكتمل النسخ الاحتياطي. نُسخت كل الملفات إلى القرص الخارجي.\n" + LTR_LINE,
                      "النسخ الاحتياطي", "ar", rtl=True),
    "he_IL": Language("הגיבוי הסתיים. כל הקבצים הועתקו לדיסק החיצוני.\n" + LTR_LINE, "גיבוי",
                      "he", rtl=True),
    "ru_RU": Language("Резервное копирование завершено. Все файлы скопированы на внешний диск.",
                      "Резервная копия", "ru"),
    "de_DE": Language("Die Sicherung ist fertig. Alle Dateien wurden auf die externe Festplatte "
                      "kopiert.", "Sicherung", "de", translated=True),
    "fr_FR": Language("La sauvegarde est terminée. Tous les fichiers ont été copiés sur le "
                      "disque externe.", "Sauvegarde", "fr", translated=True),
}


@dataclass(frozen=True)
class Row:
    locale: str  # language_TERRITORY
    display: str  # x11 or wayland

    @property
    def language(self):
        return LANGUAGES[self.locale]

    @property
    def name(self):
        return f"{self.locale}.UTF-8"


CASES = {f"{locale}_{display}": Row(locale, display)
         for locale in LANGUAGES for display in ("x11", "wayland")}


def locales_needed():
    return sorted({row.name for row in CASES.values()})


def locale_folder(row):
    """LOCPATH for the row's locale, made by the build; else the row is skipped."""
    prebuilt = os.environ.get(PREBUILT_LOCALES, "")
    if not os.path.isfile(os.path.join(prebuilt, row.name, "LC_CTYPE")):
        raise Skipped(f"the locale {row.name} was not made (no data for {row.locale} in "
                      "/usr/share/i18n/locales: install the package locales)")
    return prebuilt


def check_machine(row):
    fonts = subprocess.run(["fc-list", f":lang={row.language.fonts}", "family"],
                           capture_output=True, text=True, timeout=30).stdout.strip()
    if not fonts:
        raise Skipped(f"no font for the language {row.language.fonts} (fontconfig)")
    language = row.locale.partition("_")[0]
    if not any(os.path.isfile(os.path.join(GTK_LOCALE_DIR, name, "LC_MESSAGES", "gtk30.mo"))
               for name in (row.locale, language)):
        raise Skipped(f"GTK's own catalog for {row.locale} is missing (libgtk-3-common)")




def colours_of(shot, area):
    """The commonest colour of the area, its share, and the share of dark pixels."""
    x, y, width, height = area
    pixels = run_tool("convert", shot, "-crop", f"{width}x{height}+{x}+{y}", "+repage",
                      "-depth", "8", "rgb:-")
    counts, dark = {}, 0
    for at in range(0, len(pixels) - 2, 3):
        colour = pixels[at:at + 3]
        counts[colour] = counts.get(colour, 0) + 1
        if 0.299 * colour[0] + 0.587 * colour[1] + 0.114 * colour[2] < DARK:
            dark += 1
    total = width * height
    commonest = max(counts, key=counts.get)
    return tuple(commonest), counts[commonest] / total, dark / total


class Screen:
    """Screenshots of the row's display: import on the Xvfb, weston-screenshooter on
    Weston (into a folder of its own)."""

    def __init__(self, display, scratch):
        self.display = display
        self.folder = os.path.join(scratch, "shots")
        os.mkdir(self.folder)
        self.taken = 0

    def shoot(self):
        self.taken += 1
        path = os.path.join(self.folder, f"screen-{self.taken}.png")
        if self.display == "x11":
            run_tool("import", "-window", "root", path)
            return path
        for old in glob.glob(os.path.join(self.folder, "wayland-screenshot-*.png")):
            os.remove(old)
        subprocess.run(["weston-screenshooter"], cwd=self.folder, capture_output=True,
                       timeout=30, check=True)
        shots = glob.glob(os.path.join(self.folder, "wayland-screenshot-*.png"))
        if len(shots) != 1:
            fail(f"weston-screenshooter left {shots}")
        os.rename(shots[0], path)
        return path

    def settled_box(self):
        """The box's area and colours once two screenshots in a row agree; the last
        screenshot."""
        last = [None]

        def steady():
            shot = self.shoot()
            try:
                area = lit_area(shot, LIGHT)
                reading = (area, colours_of(shot, area))
            except AssertionError:
                reading = None
            same = reading is not None and reading == last[0]
            last[0] = reading
            return (reading, shot) if same else None
        return wait_for("the box drawn, the same on two screenshots", steady)


def start_box(processes, command, env, stderr):
    started = processes.start(command, env=env, stdout=subprocess.DEVNULL, stderr=stderr)
    if env.get("DISPLAY"):
        wait_for_window(started, command[0])
    return started, Accessible(started.pid)


def own_buttons(box):
    """The buttons of the box but those of a title bar GTK draws (Wayland)."""
    parts = [box.window.get_child_at_index(i) for i in range(box.window.get_child_count())]
    return [button for part in parts if part.get_role() != box.atspi.Role.PANEL
            for button in box.with_role("PUSH_BUTTON", part)]


def button_of(box):
    buttons = own_buttons(box)
    if len(buttons) != 1:
        fail(f"{len(buttons)} buttons: {[button.get_name() for button in buttons]}")
    action = box.atspi.Action
    binding = action.get_key_binding(buttons[0], 0) if action.get_n_actions(buttons[0]) else ""
    return buttons[0], (buttons[0].get_name(), binding)


def answer(row, box, button, started, stderr, key="Return"):
    if row.display == "x11":
        window = wait_for_window(started, "tellbox")[0]
        run_tool("xdotool", "windowfocus", "--sync", window)
        run_tool("xdotool", "key", key)
    else:
        box.activate(button, "click")
    expect_quiet_ok(started, stderr, f"tellbox still runs {EXIT_TIMEOUT} s after the answer")


def gtk_dialog_button(options, env, processes, row, scratch):
    """OK's name and key binding in GTK's own message dialog, in the locale."""
    with open(os.path.join(scratch, "gtk-stderr"), "w+b") as stderr:
        dialog, box = start_box(processes, ["/usr/bin/python3", options.gtk_alert,
                                            row.language.message, row.language.title],
                                env, stderr)
        _, label = button_of(box)
        dialog.kill()
        dialog.wait(EXIT_TIMEOUT)
    return label


def box_in(row, locale, env, options, processes, screen, scratch):
    """The row's box in locale: its colours on screen and OK; answered."""
    args = [f"{row.language.message.replace(chr(10), chr(92) + 'n')},{row.language.title}"]
    with open(os.path.join(scratch, f"stderr-{locale}"), "w+b") as stderr:
        started, box = start_box(processes, [options.program, *args], {**env, "LC_ALL": locale},
                                 stderr)
        body = body_of(box)
        wait_for_text(box, body, row.language.message)
        expect_equal("title", box.window.get_name(), row.language.title)
        button, label = button_of(box)
        (_, colours), shot = screen.settled_box()
        if locale != REFERENCE_LOCALE:
            check_direction(row, box, body, button)
            if row.display == "x11":
                check_copy(row, started, label[0])
        answer(row, box, button, started, stderr)
    return colours, label, shot


def describe(colours):
    (red, green, blue), share, dark = colours
    return f"#{red:02x}{green:02x}{blue:02x} {share:.1%} {dark:.1%}"




def check_copy(row, started, button):
    """Ctrl+C with nothing selected copies the box, OK as its button reads."""
    rule = "-" * 27
    expected = f"{rule}\n{row.language.title}\n{rule}\n{row.language.message}\n{rule}\n" \
               f"{button}\n{rule}\n"
    window = wait_for_window(started, "tellbox")[0]
    run_tool("xdotool", "windowfocus", "--sync", window)
    run_tool("xdotool", "key", "ctrl+c")
    last = [None]

    def copied():
        last[0] = clipboard_text()
        return last[0] == expected
    try:
        wait_for("the box's copy on the clipboard", copied, EXIT_TIMEOUT)
    except AssertionError:
        fail(f"Ctrl+C copied {last[0]!r}, not {expected!r}")


def check_colours(colours, reference):
    commonest, share, dark = colours
    expect_equal("the box's commonest colour (its background), against the C box's",
                 commonest, reference[0])
    if share < COMMONEST_SHARE:
        fail(f"the box's own background covers {share:.0%} of it, the C box's "
             f"{reference[1]:.0%}")
    least, most = (reference[2] * bound for bound in INK_RANGE)
    if not least - INK_SLACK <= dark <= most + INK_SLACK:
        fail(f"{dark:.1%} of the box is dark, {reference[2]:.1%} of the C box: a dark patch "
             "behind the text, or the text gone")


def x_of(box, node, offset=None):
    atspi = box.atspi
    if offset is None:
        return atspi.Component.get_extents(node, atspi.CoordType.WINDOW).x
    return atspi.Text.get_character_extents(node, offset, atspi.CoordType.WINDOW).x


def check_direction(row, box, body, button):
    """Mirrored in a right-to-left locale, as GTK's own dialogs are; each line in its
    own direction."""
    icons = box.with_role("ICON")
    if len(icons) != 1:
        fail(f"{len(icons)} icons")
    atspi = box.atspi
    middle = atspi.Component.get_extents(box.window, atspi.CoordType.WINDOW).width // 2
    ok_box = atspi.Component.get_extents(button, atspi.CoordType.WINDOW)
    text, icon, ok = x_of(box, body), x_of(box, icons[0]), ok_box.x + ok_box.width // 2
    mirrored = icon > text and ok < middle
    plain = icon < text and ok > middle
    if (row.language.rtl and not mirrored) or (not row.language.rtl and not plain):
        fail(f"{'not ' if row.language.rtl else ''}mirrored: the icon at x {icon}, the text "
             f"at {text}, OK's middle at {ok}, the window's at {middle}")
    message = row.language.message
    lines = [(message.index(LTR_LINE), False)] if LTR_LINE in message else []
    if row.language.rtl:
        lines.append((0, True))
    for start, rtl in lines:
        first, fifth = x_of(box, body, start), x_of(box, body, start + 4)
        if (fifth < first) != rtl:
            fail(f"the line at {start} reads {'left to right' if fifth > first else 'right to left'}"
                 f": its first character at x {first}, its fifth at {fifth}")


def expected_usage(row, options):
    """The usage box's caption and lines as the row's locale should show them."""
    if not row.language.translated:
        return usage.CAPTION, usage.TEXT
    catalog = catalog_of(row, options)
    caption = catalog.gettext(usage.CAPTION.replace(usage.VERSION, "%s")) % usage.VERSION
    lines = []
    for line in usage.TEXT.split("\r"):
        words = line.lstrip("\t")
        lines.append(line[:len(line) - len(words)] + (catalog.gettext(words) if words else ""))
    if caption == usage.CAPTION or lines == usage.TEXT.split("\r"):
        fail(f"the {row.locale} catalog leaves the usage in English")
    return caption, "\r".join(lines)


def catalog_of(row, options):
    language = row.locale.partition("_")[0]
    if not row.language.translated:
        return gettext.NullTranslations()
    with open(os.path.join(options.catalogs, language, "LC_MESSAGES", "tellbox.mo"), "rb") as mo:
        return gettext.GNUTranslations(mo)


def check_no_display_line(row, env, options):
    """With no display at all, the line on stderr in the locale's words."""
    words = endings.NO_DISPLAY.decode().removeprefix("tellbox: ").removesuffix("\n")
    line = f"tellbox: {catalog_of(row, options).gettext(words)}\n".encode()
    if row.language.translated and line == endings.NO_DISPLAY:
        fail(f"the {row.locale} catalog leaves the line in English")
    quiet = {name: value for name, value in env.items()
             if name not in ("DISPLAY", "WAYLAND_DISPLAY")}
    result = subprocess.run([options.program, "Hello, World"], capture_output=True,
                            env={**quiet, "XDG_RUNTIME_DIR": "/nonexistent"},
                            timeout=EXIT_TIMEOUT)
    expect_equal("status and stderr with no display", (result.returncode, result.stderr),
                 (1, line))


def check_usage(row, env, options, processes, scratch):
    """The usage box and --help in the locale's words; the line on stderr without a
    display too."""
    caption, text = expected_usage(row, options)
    env = {**env, "LC_ALL": row.name}
    check_no_display_line(row, env, options)
    helped = subprocess.run([options.program, "--help"], env=env, capture_output=True,
                            timeout=EXIT_TIMEOUT)
    expect_equal("--help", (helped.returncode, helped.stdout.decode(), helped.stderr),
                 (0, caption + "\n" + text.replace("\r", "\n") + "\n", b""))
    with open(os.path.join(scratch, "stderr-usage"), "w+b") as stderr:
        started, box = start_box(processes, [options.program], env, stderr)
        wait_for_text(box, body_of(box), text)
        expect_equal("the usage box's title", box.window.get_name(), caption)
        button, (_, binding) = button_of(box)
        # Answered by OK's mnemonic where it is a Latin letter (Alt+O, Alt+V).
        mnemonic = re.fullmatch(r"<Alt>([a-z])", binding)
        answer(row, box, button, started, stderr,
               f"alt+{mnemonic.group(1)}" if mnemonic else "Return")


def start_display(row, processes, scratch):
    if row.display == "x11":
        env = start_x_desktop(processes, scratch)
    else:
        runtime = os.path.join(scratch, "runtime")
        os.mkdir(runtime, 0o700)
        env = start_wayland_desktop(processes, runtime, os.path.join(scratch, "weston.log"),
                                    screenshots=True)
    use_desktop(env)
    return env


def run_case(row, options, scratch):
    check_machine(row)
    locales = locale_folder(row)
    keep = os.environ.get(SHOTS)  # read before the desktop's environment replaces this one
    with Processes() as processes:
        env = {**start_display(row, processes, scratch), "LOCPATH": locales}
        screen = Screen(row.display, scratch)
        reference, _, _ = box_in(row, REFERENCE_LOCALE, env, options, processes, screen, scratch)
        colours, label, shot = box_in(row, row.name, env, options, processes, screen, scratch)
        if keep:
            shutil.copy(shot, os.path.join(keep, f"{row.locale}-{row.display}.png"))
        print(f"background, its share, dark share: C {describe(reference)}; {row.name} "
              f"{describe(colours)}; OK {label}")
        check_colours(colours, reference)
        expect_equal("OK's name and key binding, against GTK's own dialog's", label,
                     gtk_dialog_button(options, {**env, "LC_ALL": row.name}, processes, row,
                                       scratch))
        check_usage(row, env, options, processes, scratch)


if __name__ == "__main__":
    if sys.argv[1:] == ["--locales"]:  # for the build, which makes them
        print(";".join(locales_needed()))
        sys.exit(0)
    sys.exit(run_driver(__doc__, CASES, {"program": "the tellbox to test",
                                         "gtk-alert": "GTK's own alert (gtk_alert.py)",
                                         "catalogs": "the build's locale folder"}, run_case))
