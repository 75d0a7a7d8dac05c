#!/usr/bin/python3
"""The Linux tellbox under the input methods CJK users run: one row of the table below per run.

Each row starts its own desktop (an Xvfb, or Weston in a window on an Xvfb for its
keyboard, pointer and screen), with a session bus and, where the row names one, an input
method server of its own: IBus (ibus-daemon, with its XIM server ibus-x11 where XIM
reaches it) or fcitx5 (with its XIM frontend), each with its Chinese engine (libpinyin,
pinyin) turned on. Before the box opens, an editable GTK entry under the same input method
shows that the engine composes: "nihao" and space there commit 你好.

Then the same short box is opened in the C locale with GTK's own simple input method,
and in the row's locale under the row's input method, and each is screenshot: in the
rectangle the text takes, the colour of most pixels must be the C-locale box's
background (the text stands on the box's own background, not on a black patch), with
the text's ink on it. Under the input method the text is read over the accessibility
bus as a screen reader does; a click into the text and typed letters ("nihao", space,
which an editable text would take into a composition and commit) change nothing; Ctrl+C
then copies the whole box, read back from the clipboard; "ni" and Enter answer the box
at once (status 0, nothing on stderr). A second box, with "ni" typed into its text, is
answered with Escape. A machine without the row's input method or locale skips it (77).

    input_method_test.py --list
    input_method_test.py --locales
    input_method_test.py --program PATH CASE
"""

import ast
import os
import select
import shutil
import subprocess
import sys
from collections import Counter
from typing import NamedTuple, Optional

from desktop import (clipboard_text, lit_area, EXIT_TIMEOUT, SETTLE_TIMEOUT, START_TIMEOUT, Accessible, Processes, Skipped,
                     body_of, expect_alert, expect_equal, expect_quiet_ok, fail, read_until,
                     run_driver, run_tool, start_x_desktop, use_desktop, wait_for,
                     wait_for_text, wait_for_window, wait_until_active)
import desktops_test

GTK_MODULES = "/usr/lib/x86_64-linux-gnu/gtk-3.0/3.0.0/immodules"  # Debian's, amd64
IBUS_LIBEXEC = "/usr/libexec"
FCITX_ADDONS = "/usr/lib/x86_64-linux-gnu/fcitx5"
PREBUILT_LOCALES = "TELLBOX_LOCALES"  # the folder the build made the locales in
SHOTS = "TELLBOX_SHOTS"  # where set, a folder that keeps each row's screenshots
LOCALEDEF_TIMEOUT = 45.0
POLL = 0.05  # seconds between readings of a helper's output

SCREEN = (1024, 768)
TITLE = " 输入法"
TEXT = "你好，世界 Hello, 入力 한국어 ภาษาไทย"
ARGS = [f'"{TEXT}",{TITLE}'.encode()]
RULE = "-" * 27
TYPED = "nihao"  # pinyin for 你好, which the engines compose
COMPOSED = "你好"
INK_SHARE = 0.01  # of the text's rectangle, at least, differs much from the background
BACKGROUND_SHARE = 0.5  # of the text's rectangle, at least, is the background's colour


class Case(NamedTuple):
    locale: str  # LC_ALL
    server: Optional[str] = None  # "ibus" or "fcitx", started for the row
    module: Optional[str] = None  # GTK_IM_MODULE; None: GTK's own choice for the locale
    xim_server: bool = False  # XMODIFIERS=@im=SERVER: the server's XIM
    wayland: bool = False  # on Weston instead of an Xvfb
    theme: Optional[str] = None  # GTK_THEME, for both boxes; None: the box's own theme


CASES = {
    # XIM with no server: GTK's choice in these locales, with Xlib's own input method.
    "xim_zh_CN": Case("zh_CN.UTF-8"),
    "xim_zh_TW": Case("zh_TW.UTF-8"),
    "xim_ja_JP": Case("ja_JP.UTF-8"),
    "xim_ko_KR": Case("ko_KR.UTF-8"),
    "xim_th_TH": Case("th_TH.UTF-8"),
    "xim_named_c_locale": Case("C.UTF-8", module="xim"),
    # GTK's own theme, light and dark, where the text once vanished into a black block.
    "xim_zh_CN_adwaita": Case("zh_CN.UTF-8", theme="Adwaita"),
    "xim_zh_CN_adwaita_dark": Case("zh_CN.UTF-8", theme="Adwaita:dark"),
    # XIM with a server, as GTK picks it in a Chinese locale.
    "xim_ibus_zh_CN": Case("zh_CN.UTF-8", server="ibus", xim_server=True),
    "xim_fcitx_zh_CN": Case("zh_CN.UTF-8", server="fcitx", xim_server=True),
    # The servers' own GTK modules.
    "ibus_zh_CN": Case("zh_CN.UTF-8", server="ibus", module="ibus"),
    "fcitx_zh_CN": Case("zh_CN.UTF-8", server="fcitx", module="fcitx"),
    "ibus_wayland_zh_CN": Case("zh_CN.UTF-8", server="ibus", module="ibus", wayland=True),
}

SYSTEM_LOCALES = ("C.UTF-8",)


def locales_needed():
    return sorted({case.locale for case in CASES.values() if case.locale not in SYSTEM_LOCALES})


def locale_environment(locale, scratch):
    """LC_ALL for the locale, and LOCPATH where it was made unless the system has it."""
    if locale in SYSTEM_LOCALES:
        return {"LC_ALL": locale}
    prebuilt = os.environ.get(PREBUILT_LOCALES)
    if prebuilt and os.path.isfile(os.path.join(prebuilt, locale, "LC_CTYPE")):
        return {"LOCPATH": prebuilt, "LC_ALL": locale}
    folder = os.path.join(scratch, "locales")
    os.makedirs(folder, exist_ok=True)
    source, _, charset = locale.partition(".")
    made = subprocess.run(["localedef", "--no-archive", "-i", source, "-f", charset,
                           os.path.join(folder, locale)], capture_output=True,
                          timeout=LOCALEDEF_TIMEOUT)
    if not os.path.isfile(os.path.join(folder, locale, "LC_CTYPE")):
        raise Skipped(f"no locale {locale} here: localedef says "
                      f"{made.stderr.decode(errors='replace').strip()[-300:]}")
    return {"LOCPATH": folder, "LC_ALL": locale}


def needed_files(case):
    """What the row's input method needs installed: (path, package)."""
    files = []
    if case.module == "ibus" or case.server == "ibus":
        files += [(shutil.which("ibus-daemon") or "/usr/bin/ibus-daemon", "ibus"),
                  (os.path.join(IBUS_LIBEXEC, "ibus-engine-libpinyin"), "ibus-libpinyin")]
    if case.module == "ibus":
        files.append((os.path.join(GTK_MODULES, "im-ibus.so"), "ibus-gtk3"))
    if case.server == "ibus" and case.xim_server:
        files.append((os.path.join(IBUS_LIBEXEC, "ibus-x11"), "ibus"))
    if case.server == "fcitx":
        files += [(shutil.which("fcitx5") or "/usr/bin/fcitx5", "fcitx5"),
                  (os.path.join(FCITX_ADDONS, "libpinyin.so"), "fcitx5-chinese-addons")]
    if case.module == "fcitx":
        files.append((os.path.join(GTK_MODULES, "im-fcitx5.so"), "fcitx5-frontend-gtk3"))
    if case.server == "fcitx" and case.xim_server:
        files.append((os.path.join(FCITX_ADDONS, "libxim.so"), "fcitx5-modules"))
    if case.module in (None, "xim"):
        files.append((os.path.join(GTK_MODULES, "im-xim.so"), "libgtk-3-0"))
    return files


def check_installed(case):
    for path, package in needed_files(case):
        if not os.path.exists(path):
            raise Skipped(f"{path} is missing: the package {package} is not installed")


FCITX_PROFILE = """[Groups/0]
Name=Default
Default Layout=us
DefaultIM=pinyin

[Groups/0/Items/0]
Name=keyboard-us
Layout=

[Groups/0/Items/1]
Name=pinyin
Layout=

[GroupOrder]
0=Default
"""
FCITX_OFF = ("classicui,kimpanel,notificationitem,notifications,clipboard,emoji,quickphrase,"
             "spell,ibusfrontend,fcitx4frontend")


def home_environment(scratch):
    """A home of the row's own: the servers' settings, caches and addresses."""
    home = os.path.join(scratch, "home")
    env = {"HOME": home, "XDG_CONFIG_HOME": os.path.join(home, ".config"),
           "XDG_CACHE_HOME": os.path.join(home, ".cache"),
           "XDG_DATA_HOME": os.path.join(home, ".local", "share"), "GSETTINGS_BACKEND": "memory"}
    for name in ("XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"):
        os.makedirs(env[name], exist_ok=True)
    return env


def tool_output(command, env):
    result = subprocess.run(command, env=env, capture_output=True, timeout=START_TIMEOUT)
    return result.returncode, result.stdout.decode(errors="replace").strip()


def start_ibus(processes, env, xim, log_path):
    """ibus-daemon (with ibus-x11 for XIM), no panel, its settings in memory, and the
    libpinyin engine on; returns what GTK's module needs to find it."""
    with open(log_path, "wb") as log:
        daemon = processes.start(
            ["ibus-daemon", "--panel=disable", f"--config={IBUS_LIBEXEC}/ibus-memconf",
             *(["--xim"] if xim else [])],
            env=env, stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT)
    processes.watch(daemon, "ibus-daemon", log_path)
    address = wait_for("ibus-daemon's address",
                       lambda: (lambda out: out[1] if out[0] == 0 and "unix" in out[1] else None)(
                           tool_output(["ibus", "address"], env)))
    env = {**env, "IBUS_ADDRESS": address}
    wait_for("the libpinyin engine", lambda: "libpinyin" in tool_output(
        ["ibus", "list-engine"], env)[1], 2 * START_TIMEOUT)

    def engine_on():
        tool_output(["ibus", "engine", "libpinyin"], env)
        return tool_output(["ibus", "engine"], env)[1] == "libpinyin"
    wait_for("IBus to turn libpinyin on", engine_on)
    return {"IBUS_ADDRESS": address}


def start_fcitx(processes, env, log_path):
    """fcitx5 with pinyin as its second input method (turned on in an input context
    with fcitx5-remote -o), and no user interface."""
    config = os.path.join(env["XDG_CONFIG_HOME"], "fcitx5")
    os.makedirs(config, exist_ok=True)
    with open(os.path.join(config, "profile"), "w") as file:
        file.write(FCITX_PROFILE)
    with open(log_path, "wb") as log:
        server = processes.start(["fcitx5", f"--disable={FCITX_OFF}"], env=env,
                                 stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT)
    processes.watch(server, "fcitx5", log_path)
    # Asked without starting it: the bus would start another fcitx5 for a client that
    # calls it before this one has its name, and this one would end.
    wait_for("fcitx5 on the bus", lambda: "boolean true" in tool_output(
        ["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus", "/",
         "org.freedesktop.DBus.NameHasOwner", "string:org.fcitx.Fcitx5"], env)[1],
        2 * START_TIMEOUT)
    return {}


def xim_servers(env):
    return tool_output(["xprop", "-root", "XIM_SERVERS"], env)[1]


def start_server(case, processes, env, scratch):
    log_path = os.path.join(scratch, f"{case.server}.log")
    if case.server == "ibus":
        extra = start_ibus(processes, env, case.xim_server, log_path)
    else:
        extra = start_fcitx(processes, env, log_path)
    if case.xim_server:  # the server's XIM is registered on the root window
        wait_for(f"{case.server}'s XIM server",
                 lambda: f"@server={case.server}" in xim_servers(env), 2 * START_TIMEOUT)
    return extra


def input_method_environment(case):
    env = {}
    if case.module:
        env["GTK_IM_MODULE"] = case.module
    if case.xim_server:
        env["XMODIFIERS"] = f"@im={case.server}"
    return env


PROBE = r"""
import gi
gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
from gi.repository import Gtk
window = Gtk.Window(title="input method probe")
entry = Gtk.Entry()
window.add(entry)
entry.connect("changed", lambda e: print("text " + e.get_text(), flush=True))
window.connect("focus-in-event", lambda *_: print("focused", flush=True))
window.show_all()
entry.grab_focus()
Gtk.main()
"""


def read_lines_until(process, wanted, what):
    """Reads the lines the process writes until wanted (a line) comes; fails past the
    bound, saying what came."""
    seen, pending = [], [b""]

    def found():
        ready, _, _ = select.select([process.stdout], [], [], POLL)
        if ready:
            chunk = os.read(process.stdout.fileno(), 4096)
            if not chunk:
                fail(f"{what}: it ended with {process.wait()} after {seen}")
            *lines, pending[0] = (pending[0] + chunk).split(b"\n")
            seen.extend(line.decode(errors="replace") for line in lines)
        return wanted in seen
    try:
        wait_for(what, found, SETTLE_TIMEOUT)
    except AssertionError as failure:
        fail(f"{failure}; it said {seen}")


def check_engine_composes(processes, env, server, wayland):
    """An editable entry under the same input method: "nihao" and space commit 你好 there
    (the engine is on, and composes); the entry is closed again. (Weston gives a new
    window the focus; on the Xvfb, with no window manager, it is given.)"""
    probe = processes.start(["/usr/bin/python3", "-c", PROBE], env=env, stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL)
    if not wayland:
        window, _ = wait_for_window(probe, "the input method probe")
        run_tool("xdotool", "windowfocus", "--sync", window)
    read_lines_until(probe, "focused", "the probe's focus")
    if server == "fcitx":  # pinyin on in the focused input context
        def on():
            tool_output(["fcitx5-remote", "-o"], env)
            return tool_output(["fcitx5-remote"], env)[1] == "2"
        wait_for("fcitx5 to turn pinyin on", on)
    run_tool("xdotool", "type", TYPED)
    run_tool("xdotool", "key", "space")
    read_lines_until(probe, f"text {COMPOSED}", f"{COMPOSED} composed in the probe")
    probe.terminate()
    probe.wait(EXIT_TIMEOUT)


def screenshot(path):
    run_tool("import", "-window", "root", path)


def pixels(shot, x, y, width, height):
    raw = run_tool("convert", shot, "-crop", f"{width}x{height}+{x}+{y}", "+repage",
                   "-depth", "8", "rgb:-")
    if len(raw) != width * height * 3:
        fail(f"a crop of {width}x{height} at {x},{y} gave {len(raw)} bytes")
    return [raw[i:i + 3] for i in range(0, len(raw), 3)]


def text_rectangle(box, body, wayland, shot):
    """Where the text is on the screenshot: on X11 its screen extents; on Weston, whose
    clients see window coordinates only, its place below GTK's own title bar, whose top
    left is the window's lit patch's."""
    x, y, width, height = box.extents_of(body)
    if wayland:
        bars = box.with_role("PANEL", box.window)
        if not bars:
            fail("no title bar of GTK's own on Weston")
        bar_x, bar_y, _, _ = box.extents_of(bars[0])
        lit_x, lit_y, _, _ = lit_area(shot)
        x, y = lit_x + x - bar_x, lit_y + y - bar_y
    return x, y, width, height


def judge_text_area(shot, rectangle):
    """The text's rectangle: its commonest colour and that colour's share, and the share
    of pixels far from it (the text's ink)."""
    found = pixels(shot, *rectangle)
    colour, count = Counter(found).most_common(1)[0]
    far = sum(1 for pixel in found if sum(abs(a - b) for a, b in zip(pixel, colour)) > 200)
    return colour, count / len(found), far / len(found)


def hex_colour(colour):
    return "#" + colour.hex()


def open_box(processes, program, env, scratch, name, wayland):
    """The box, with the focus and its whole text, read over the accessibility bus."""
    stderr = open(os.path.join(scratch, f"{name}.stderr"), "w+b")
    tellbox = processes.start([program, *ARGS], env=env, stdout=subprocess.DEVNULL, stderr=stderr)
    if not wayland:
        window, _ = wait_for_window(tellbox, f"tellbox ({name})")
        run_tool("xdotool", "windowfocus", "--sync", window)
    box = Accessible(tellbox.pid)
    body = body_of(box)
    wait_for_text(box, body, TEXT)
    wait_until_active(box)
    return tellbox, stderr, box, body


def shot_of_text(box, body, wayland, shot, good):
    """The text's rectangle, its commonest colour, that colour's share and the ink's,
    once good(colour, ink) holds over two screenshots in a row (the box is drawn, and
    drawn there), or as the last screenshot within the bound shows it."""
    last = {}

    def read():
        screenshot(shot)
        rectangle = text_rectangle(box, body, wayland, shot)
        judged = (rectangle, *judge_text_area(shot, rectangle))
        settled = last.get("judged") == judged and good(judged[1], judged[3])
        last["judged"] = judged
        return settled
    read_until(read, bool, SETTLE_TIMEOUT, "the box drawn")
    return last["judged"]


def keep_shot(shot, case_name, name):
    folder = os.environ.get(SHOTS)
    if folder:
        os.makedirs(folder, exist_ok=True)
        shutil.copy(shot, os.path.join(folder, f"{case_name}-{name}.png"))


def copied_box(button):
    return f"{RULE}\n{TITLE}\n{RULE}\n{TEXT}\n{RULE}\n{button}\n{RULE}\n"




READER = r"""
import gi
gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
from gi.repository import Gdk, GLib, Gtk
window = Gtk.Window(title="clipboard reader")
def read():
    text = Gtk.Clipboard.get(Gdk.SELECTION_CLIPBOARD).wait_for_text()
    if text is None:
        return True  # told what the clipboard holds a moment after the focus: again
    print(repr(text), flush=True)
    Gtk.main_quit()
    return False
window.connect("focus-in-event", lambda *_: GLib.timeout_add(50, read) and False)
window.show_all()
Gtk.main()
"""


def wayland_clipboard(env):
    """The clipboard as a client with the focus reads it on Weston (only the focused
    client is told what it holds)."""
    try:
        result = subprocess.run(["/usr/bin/python3", "-c", READER], env=env, capture_output=True,
                                timeout=SETTLE_TIMEOUT)
    except subprocess.TimeoutExpired:
        fail(f"nothing read from the clipboard within {SETTLE_TIMEOUT} s")
    if result.returncode != 0:
        fail(f"the clipboard's reader failed: {result.stderr.decode(errors='replace')[-500:]}")
    return ast.literal_eval(result.stdout.decode())


def check_typing_changes_nothing(case, tellbox, box, body, wayland_env):
    """Letters typed into the text (as a composition would begin) change nothing, and
    Ctrl+C, sent after them, copies the whole box: that copy also tells that the box has
    handled the letters before it."""
    run_tool("xdotool", "type", TYPED)
    run_tool("xdotool", "key", "space")
    run_tool("xdotool", "key", "ctrl+c")
    expected = copied_box(box.with_role("PUSH_BUTTON")[-1].get_name())
    if case.wayland:
        copy = wayland_clipboard(wayland_env)
        expect_equal("the copy read back", copy, expected)
    else:
        last = read_until(clipboard_text, lambda copy: copy == expected, SETTLE_TIMEOUT,
                          "the clipboard")
        expect_equal("the copy after the letters", last, expected)
    if tellbox.poll() is not None:
        fail(f"tellbox ended with {tellbox.returncode} on typed letters")
    expect_equal("the text after typing", box.text_of(body), TEXT)


def click_text(rectangle):
    x, y, width, height = rectangle
    run_tool("xdotool", "mousemove", str(x + width // 2), str(y + height // 2), "click", "1")


def run_case(case, options, scratch):
    check_installed(case)
    name = options.case
    with Processes() as processes:
        if case.wayland:  # xdotool and import on the Xvfb that Weston's window is on
            env, _ = desktops_test.start_weston_window(processes, scratch, *SCREEN,
                                                       desktops_test.WESTON_CONFIG)
        else:
            runtime = os.path.join(scratch, "runtime")
            os.mkdir(runtime, 0o700)
            env = start_x_desktop(processes, runtime, *SCREEN)
            use_desktop(env)
        env = {**env, **home_environment(scratch)}
        if case.theme:
            env["GTK_THEME"] = case.theme
        if case.server:
            env = {**env, **start_server(case, processes, env, scratch)}
        im_env = {**env, **input_method_environment(case)}
        box_env = {**im_env, **locale_environment(case.locale, scratch)}
        if case.server:
            check_engine_composes(processes, box_env, case.server, case.wayland)

        # The same box in the C locale with GTK's simple input method: its background.
        plain_env = {**env, "LC_ALL": "C.UTF-8", "GTK_IM_MODULE": "gtk-im-context-simple"}
        tellbox, stderr, box, body = open_box(processes, options.program, plain_env, scratch,
                                              "plain", case.wayland)
        plain_shot = os.path.join(scratch, "plain.png")
        _, background, _, plain_ink = shot_of_text(box, body, case.wayland, plain_shot,
                                                   lambda _, ink: ink >= INK_SHARE)
        keep_shot(plain_shot, name, "c-locale")
        run_tool("xdotool", "key", "Return")
        expect_quiet_ok(tellbox, stderr, "the C-locale box still runs after Return")
        if plain_ink < INK_SHARE:
            fail(f"the C-locale box's text shows no ink: {plain_ink:.3f}")

        tellbox, stderr, box, body = open_box(processes, options.program, box_env, scratch,
                                              "box", case.wayland)
        expect_alert(box, TITLE, TEXT)  # as a screen reader reads it
        shot = os.path.join(scratch, "box.png")
        rectangle, colour, share, ink = shot_of_text(
            box, body, case.wayland, shot, lambda colour, ink: colour == background and
            ink >= INK_SHARE)
        keep_shot(shot, name, "box")
        print(f"the text's {rectangle[2]}x{rectangle[3]} at {rectangle[0]},{rectangle[1]}: "
              f"{share:.0%} {hex_colour(colour)} (the C-locale box's background: "
              f"{hex_colour(background)}), ink {ink:.1%}")
        if colour != background or share < BACKGROUND_SHARE:
            fail(f"the text stands on {hex_colour(colour)} ({share:.0%} of its rectangle), "
                 f"not on the box's background {hex_colour(background)}")
        if ink < INK_SHARE:
            fail(f"the text shows no ink on the background: {ink:.3f}")

        # Into the text, as a user clicks to select; typed letters; Ctrl+C; Enter.
        click_text(rectangle)
        check_typing_changes_nothing(case, tellbox, box, body, box_env)
        if case.wayland:  # the clipboard's reader had the focus: back to the box
            click_text(rectangle)
            wait_until_active(box)
        run_tool("xdotool", "type", TYPED[:2])
        run_tool("xdotool", "key", "Return")
        expect_quiet_ok(tellbox, stderr, f"tellbox still runs {EXIT_TIMEOUT} s after Enter")

        # Escape, with a composition's first letters typed into the text before it.
        tellbox, stderr, box, body = open_box(processes, options.program, box_env, scratch,
                                              "escape", case.wayland)
        if case.wayland:  # Weston places each window anew
            rectangle = shot_of_text(box, body, case.wayland, shot,
                                     lambda colour, _: colour == background)[0]
        click_text(rectangle)
        run_tool("xdotool", "type", TYPED[:2])
        run_tool("xdotool", "key", "Escape")
        expect_quiet_ok(tellbox, stderr, f"tellbox still runs {EXIT_TIMEOUT} s after Escape")


if __name__ == "__main__":
    if sys.argv[1:] == ["--locales"]:  # for the build, which makes them
        print(";".join(locales_needed()))
        sys.exit(0)
    sys.exit(run_driver(__doc__, CASES, {"program": "the tellbox to test"}, run_case))
