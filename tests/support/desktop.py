#!/usr/bin/python3
"""The desktop test kit: virtual desktops of a run's own, and the box read back from them.

A test driver starts, inside a Processes block, an Xvfb (start_x_desktop) or a Weston,
headless or with a seat (start_wayland_desktop), each with a session bus that starts
the accessibility bus on demand; every server is stopped when the block ends. It then
finds the box by its process (wait_for_window, Accessible) and reads it over AT-SPI.
run_driver is a driver's whole main(): the command line all drivers share (--list, or
the options they need and a case), then the case run in a scratch directory.

Run as a program, it runs one command on such a desktop, for the shell scripts:

    desktop.py [--x11 WxH | --wayland WxH [--seat]] [--bus] [--screenshots] -- COMMAND [ARG...]

(an Xvfb of 1024x768 when no screen is named) with DISPLAY (and GDK_BACKEND=x11), or
WAYLAND_DISPLAY, and DBUS_SESSION_BUS_ADDRESS set for it, XDG_RUNTIME_DIR a directory of
its own, and none of the desktop it was started from. It ends with the command's status.
"""

import argparse
import contextlib
import fcntl
import html
import os
import pwd
import re
import select
import signal
import socket
import subprocess
import sys
import tempfile
import time

ANSWERED = 0  # the exit status of a box that was answered: OK, Enter, Escape, close button

START_TIMEOUT = 15.0  # Xvfb, the bus, the window: generous, for loaded machines
EXIT_TIMEOUT = 10.0  # from closing the box to the end of the process
SETTLE_TIMEOUT = 10.0  # for the window's final place, and for the clipboard to answer
STOP_TIMEOUT = 2.0  # for a server to end on SIGTERM before it is killed
POLL_INTERVAL = 0.02

WAYLAND_SOCKET = "tellbox-desktop"  # in the desktop's own XDG_RUNTIME_DIR

# What a program would take from the desktop the tests happen to run on.
DESKTOP_VARIABLES = ("DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS",
                     "AT_SPI_BUS_ADDRESS", "NO_AT_BRIDGE", "GDK_BACKEND")


def numbered_lines(count):
    """line 1, line 2, ...: text for cases that need many lines."""
    return [f"line {number}" for number in range(1, count + 1)]


SKIPPED = 77  # the exit status CTest counts as skipped (the tests' SKIP_RETURN_CODE)


def fail(message):
    raise AssertionError(message)


class Skipped(Exception):
    """The case cannot run here, for the reason given: it is skipped, not failed."""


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
    """Calls probe until it returns something true; fails after timeout seconds, or as
    soon as a server that must keep running (Processes.watch) has ended."""
    deadline = time.monotonic() + timeout
    while True:
        check_servers_running(what)
        result = probe()
        if result:
            return result
        if time.monotonic() > deadline:
            fail(f"timed out waiting for {what}")
        time.sleep(POLL_INTERVAL)


STEADY_TIME = 0.5  # seconds a state must last to count as settled


def wait_until_steady(what, probe, wanted, timeout=START_TIMEOUT, steady=STEADY_TIME):
    """Reads probe until what it returns is wanted(value) and has stayed the same for
    steady seconds (a window manager may hand the focus on once more, a frame may move
    again); returns that value. Fails after timeout seconds with the values seen, in
    order, or as soon as a watched server ends."""
    deadline = time.monotonic() + timeout
    seen, since = [], None
    while True:
        check_servers_running(what)
        value = probe()
        now = time.monotonic()
        if not seen or seen[-1] != value:
            seen.append(value)
            since = now
        if wanted(value) and now - since >= steady:
            return value
        if now > deadline:
            shown = seen if len(seen) <= 8 else [*seen[:3], "...", *seen[-4:]]
            fail(f"timed out waiting for {what} to settle; saw {', '.join(map(str, shown))}")
        time.sleep(POLL_INTERVAL)


def read_until(read, good, timeout=SETTLE_TIMEOUT, what="a reading"):
    """Calls read until good(what it returns) or timeout seconds have passed, however
    long each read takes (at least once); returns the last reading, good or not, for
    the caller to judge and report. For what is drawn a while after it exists: a title
    bar, a box's pixels."""
    deadline = time.monotonic() + timeout
    while True:
        check_servers_running(what)
        reading = read()
        if good(reading) or time.monotonic() > deadline:
            return reading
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


WATCHED = []  # (process, name, log path): servers whose end fails the run's waits


def check_servers_running(what):
    """Fails, naming the server and with the end of its log, if a server that must keep
    running has ended: a window manager that crashed is reported as such, not as a
    window that never got the focus."""
    for process, name, log_path in WATCHED:
        if process.poll() is not None:
            fail(f"{name} ended with {process.returncode} while waiting for {what}"
                 f"{log_tail(log_path)}")


def log_tail(log_path, size=2000):
    if not log_path or log_path == os.devnull:
        return ""
    try:
        with open(log_path, "rb") as log:
            log.seek(0, os.SEEK_END)
            log.seek(max(0, log.tell() - size))
            return ": " + log.read().decode(errors="replace")
    except OSError:
        return ""


class Processes:
    """Started processes, each in a session of its own; all are stopped on exit, and
    killed by the kernel should this process die first. Servers the run needs to the
    end are watched (watch): every wait fails as soon as one of them has ended."""

    def __init__(self):
        self.started = []
        self.watched = []
        # Marks the environment of everything started for the block (start, and the
        # desktops' environments), which its children inherit: see stop_marked.
        self.mark = f"{os.getpid()}-{time.monotonic_ns()}-{id(self)}"

    def watch(self, process, name, log_path=None):
        """From now until the block ends, process (named name, writing to log_path)
        must keep running."""
        entry = (process, name, log_path)
        self.watched.append(entry)
        WATCHED.append(entry)

    def start(self, command, **options):
        command = ["setpriv", "--pdeathsig", "KILL", "--", *command]
        env = os.environ if options.get("env") is None else options["env"]
        options["env"] = {**env, RUN_MARK: self.mark}
        process = subprocess.Popen(command, start_new_session=True, **options)
        self.started.append(process)
        return process

    def start_reporting(self, command, what, **options):
        """Starts a server that writes one line to a pipe when ready; returns that line.
        {fd} in the command stands for the pipe's descriptor."""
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
        WATCHED[:] = [entry for entry in WATCHED if entry not in self.watched]
        # The whole group of each: the services a bus starts too. SIGTERM first, so that
        # Xvfb removes its lock file and socket.
        for process in reversed(self.started):
            signal_group(process, signal.SIGTERM)
            try:
                process.wait(STOP_TIMEOUT)
            except subprocess.TimeoutExpired:
                pass
            signal_group(process, signal.SIGKILL)
            process.wait()
        stop_marked(self.mark)


RUN_MARK = "TELLBOX_TEST_PROCESSES"  # in the environment: the Processes block it was started for


def marked_processes(mark):
    """This user's processes whose environment holds mark."""
    wanted = f"{RUN_MARK}={mark}".encode()
    found = []
    for name in os.listdir("/proc"):
        if not name.isdigit() or int(name) == os.getpid():
            continue
        try:
            with open(f"/proc/{name}/stat", "rb") as stat:
                if stat.read().rsplit(b")", 1)[1].split()[0] == b"Z":
                    continue  # ended, left for its parent to reap
            with open(f"/proc/{name}/environ", "rb") as environ:
                if wanted in environ.read().split(b"\0"):
                    found.append(int(name))
        except OSError:  # ended meanwhile, or another user's
            continue
    return found


def stop_marked(mark):
    """Stops what a block's processes started outside their process groups, once those
    are stopped: a session bus that GLib launched for a program on an X display without
    one (dbus-launch --autolaunch: a dbus-daemon in a session of its own), and the
    accessibility bus and registry that a bus started for a program; all would outlive
    the run otherwise. SIGTERM first, then SIGKILL for what is left after STOP_TIMEOUT."""
    left = marked_processes(mark)
    for number in (signal.SIGTERM, signal.SIGKILL):
        for pid in left:
            with contextlib.suppress(ProcessLookupError):
                os.kill(pid, number)
        deadline = time.monotonic() + STOP_TIMEOUT
        while left and time.monotonic() < deadline:
            time.sleep(POLL_INTERVAL)
            left = marked_processes(mark)
        if not left:
            return


def signal_group(process, number):
    """Signals the process's group. A signalled server is no longer watched: the run
    stops or ends it on purpose."""
    WATCHED[:] = [entry for entry in WATCHED if entry[0] is not process]
    try:
        os.killpg(process.pid, number)
    except ProcessLookupError:
        pass


def test_environment(**extra):
    """A program's environment: nothing from the desktop the tests happen to run on."""
    env = {k: v for k, v in os.environ.items() if k not in DESKTOP_VARIABLES}
    # GTK's own allocations outlive the process on purpose; only ASan's other checks apply.
    env["ASAN_OPTIONS"] = "detect_leaks=0"
    env.update(extra)
    return env


def start_session_bus(processes, env):
    """A session bus (which starts the accessibility bus when asked); its address."""
    return processes.start_reporting(
        ["dbus-daemon", "--session", "--nofork", "--print-address={fd}"], "dbus-daemon",
        env=env)


DISPLAYS_VARIABLE = "TELLBOX_TEST_DISPLAYS"  # FIRST-LAST: the X displays the kit's Xvfbs take


def display_numbers():
    """The display numbers TELLBOX_TEST_DISPLAYS allows the kit's X servers, FIRST-LAST
    (on a machine shared with other X servers or other runs); None where it is unset:
    then Xvfb takes the first free one."""
    value = os.environ.get(DISPLAYS_VARIABLE, "")
    if not value:
        return None
    match = re.fullmatch(r"(\d+)-(\d+)", value)
    if not match or int(match[1]) > int(match[2]):
        fail(f"{DISPLAYS_VARIABLE}={value!r} is no range of display numbers, FIRST-LAST")
    return range(int(match[1]), int(match[2]) + 1)


def start_in_range(processes, options, numbers):
    """An Xvfb with options on a free display of numbers; its name. Parallel runs start
    at different numbers of the range; a display taken meanwhile (its Xvfb ends at once,
    its socket or lock file held) is passed over for the next."""
    first = os.getpid() % len(numbers)
    for number in [*numbers[first:], *numbers[:first]]:
        if any(os.path.exists(path) for path in
               (f"/tmp/.X11-unix/X{number}", f"/tmp/.X{number}-lock")):
            continue
        try:
            return ":" + processes.start_reporting(["Xvfb", f":{number}", *options], "Xvfb")
        except AssertionError:
            continue  # taken since
    fail(f"no free X display in {DISPLAYS_VARIABLE}={os.environ[DISPLAYS_VARIABLE]}")


def start_x_desktop(processes, runtime, width=1024, height=768, bus=True, server_args=(),
                    **extra):
    """An Xvfb on a free display (found with -displayfd, or one of TELLBOX_TEST_DISPLAYS),
    and a session bus started after it, as on a desktop; returns the environment for
    programs on it. runtime, the XDG_RUNTIME_DIR, is where the accessibility services keep
    their sockets: a directory of the run's own keeps parallel runs apart. server_args go
    to Xvfb as well."""
    # -noreset: a desktop's X server always has clients, so it never resets and keeps what
    # the first GTK program stored on its root window (the visuals GDK picked after
    # probing GLX); without it Xvfb would reset whenever its last client left.
    options = ["-displayfd", "{fd}", "-nolisten", "tcp", "-noreset",
               "-screen", "0", f"{width}x{height}x24", *server_args]
    numbers = display_numbers()
    if numbers is None:
        display = ":" + processes.start_reporting(["Xvfb", *options], "Xvfb")
    else:
        display = start_in_range(processes, options, numbers)
    env = test_environment(DISPLAY=display, GDK_BACKEND="x11", XDG_RUNTIME_DIR=runtime,
                           **{RUN_MARK: processes.mark}, **extra)
    if bus:
        env["DBUS_SESSION_BUS_ADDRESS"] = start_session_bus(processes, env)
    return env


def accepts_connections(path):
    with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as probe:
        try:
            probe.connect(path)
        except OSError:
            return False
    return True


def start_wayland_desktop(processes, runtime, log_path, width=1024, height=768, bus=True,
                          screenshots=False, seat=False):
    """A Weston on the runtime directory runtime, which must be private (mode 0700),
    logging to log_path, and a session bus; returns the environment for programs on it
    once Weston takes clients. It is headless, with no seat, unless seat
    is set: then Weston runs in a window on an Xvfb of its own, whose keyboard and pointer
    it has, so a new window gets the focus. With screenshots, weston-screenshooter may
    take the screen."""
    env = test_environment(XDG_RUNTIME_DIR=runtime, **{RUN_MARK: processes.mark})
    backend = "headless-backend.so"
    if seat:
        backend = "x11-backend.so"
        weston_env = start_x_desktop(processes, runtime, width, height, bus=False)
    else:
        weston_env = env
    with open(log_path, "wb") as log:
        weston = processes.start(
            ["weston", f"--backend={backend}", f"--socket={WAYLAND_SOCKET}", "--no-config",
             "--idle-time=0", f"--width={width}", f"--height={height}",
             # Drawn in memory where it is seen; the debug protocol lets the screen be taken.
             *(["--use-pixman"] if screenshots or seat else []),
             *(["--debug"] if screenshots else [])],
            env=weston_env, stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT)
    path = os.path.join(runtime, WAYLAND_SOCKET)

    def ready():
        if weston.poll() is not None:
            with open(log_path, "rb") as output:
                fail(f"weston ended with {weston.returncode}: "
                     f"{output.read().decode(errors='replace')[-2000:]}")
        return accepts_connections(path)

    wait_for("weston's socket", ready)
    processes.watch(weston, "weston", log_path)
    if seat:  # Weston's pointer to its lower right corner, out of the way
        run_tool("xdotool", "mousemove", str(width - 1), str(height - 1), env=weston_env)
    env["WAYLAND_DISPLAY"] = WAYLAND_SOCKET
    if bus:
        env["DBUS_SESSION_BUS_ADDRESS"] = start_session_bus(processes, env)
    return env


def start_window_manager(processes, env, command=("openbox", "--sm-disable"),
                         log_path=os.devnull):
    """A window manager (Openbox unless named: it gives a new window the focus and makes
    it the active one, which screen readers follow) on the X desktop of env, once it
    manages the screen; fails with the end of its output, in log_path, should it end
    first. Returns its process, watched from then on: should it end later, the wait
    that was going on fails saying so."""
    with open(log_path, "wb") as log:
        manager = processes.start(list(command), env=env, stdin=subprocess.DEVNULL,
                                  stdout=log, stderr=subprocess.STDOUT)

    def managing():
        if manager.poll() is not None:
            fail(f"{command[0]} ended with {manager.returncode} before it managed the "
                 f"screen{log_tail(log_path)}")
        return b"window id" in run_tool("xprop", "-root", "_NET_SUPPORTING_WM_CHECK", env=env)
    wait_for(f"{command[0]} to manage the screen", managing, 2 * START_TIMEOUT)
    processes.watch(manager, command[0], log_path)
    return manager


ORCA_LOCK = "/tmp/tellbox-orca.lock"  # one Orca per user and machine: runs take turns
# Seconds to wait for the lock: other test runs hold it for one case at a time, a minute
# at most; one that holds it longer (a session of someone's own) skips the case.
ORCA_LOCK_WAIT = 60.0
SPEECH_SOCKET = "speech-dispatcher/speechd.sock"  # under XDG_RUNTIME_DIR, where clients look


def lock_holder(lock):
    """Who holds the lock: the processes the kernel names as holding it (/proc/locks),
    each with its user and command line, and what the holder wrote into the file (its
    pid, since when, its command), where it did."""
    status = os.fstat(lock.fileno())
    inode = f"{os.major(status.st_dev):02x}:{os.minor(status.st_dev):02x}:{status.st_ino}"
    holders = []
    with open("/proc/locks") as locks:
        for line in locks:
            words = line.split()
            if "->" not in words and len(words) > 5 and words[5] == inode:
                holders.append(process_description(words[4]))
    lock.seek(0)
    said = lock.read().strip()
    if said and any(said.startswith(holder) for holder in holders):
        holders = [said if said.startswith(holder) else holder for holder in holders]
    elif said:
        holders.append(f"(the file says: {said})")
    return "; ".join(holders) or "nobody now"


def process_description(pid):
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as cmdline:
            command = " ".join(cmdline.read().decode(errors="replace").split("\0")).strip()
        user = pwd.getpwuid(os.stat(f"/proc/{pid}").st_uid).pw_name
    except (OSError, KeyError):
        return f"pid {pid}"
    return f"pid {pid} ({user}): {' '.join(command.split())}"


@contextlib.contextmanager
def orca_turn(wait=None):
    """Holds the machine's Orca lock, waiting up to wait seconds (ORCA_LOCK_WAIT) for
    another run to give it up; says who holds it while waiting, and skips the case
    (Skipped) with that reason once the wait is over. The holder writes its pid, the
    time and its command line into the lock file for the others to read."""
    wait = ORCA_LOCK_WAIT if wait is None else wait
    try:
        lock = open(ORCA_LOCK, "a+")
    except PermissionError:  # another user's file in /tmp: lockable, not writable
        lock = open(ORCA_LOCK, "r")
    with lock:
        deadline = time.monotonic() + wait
        said = False
        while True:
            try:
                fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
                break
            except BlockingIOError:
                pass
            if not said:
                print(f"waiting up to {wait:.0f} s for the Orca lock {ORCA_LOCK}, held by "
                      f"{lock_holder(lock)}", flush=True)
                said = True
            if time.monotonic() > deadline:
                raise Skipped(f"the Orca lock {ORCA_LOCK} is still held after {wait:.0f} s, "
                              f"by {lock_holder(lock)}")
            time.sleep(0.2)
        if lock.writable():
            lock.truncate(0)
            lock.write(f"{process_description(os.getpid())}, since "
                       f"{time.strftime('%Y-%m-%d %H:%M:%S')}\n")
            lock.flush()
        try:
            yield
        finally:
            if lock.writable():
                lock.truncate(0)
                lock.flush()


def orca_home(scratch):
    """The environment a screen reader runs in, all under scratch: HOME with an ALSA
    setup that writes speech into a file (a test machine has no sound), a speech
    dispatcher configured to use it, and the XDG folders but the runtime one."""
    home = os.path.join(scratch, "home")
    speech = os.path.join(home, ".config", "speech-dispatcher")
    os.makedirs(speech)
    with open(os.path.join(home, ".asoundrc"), "w") as asound:
        audio = os.path.join(scratch, "speech.raw")
        asound.write(f'pcm.!default {{ type file; slave.pcm "null"; file "{audio}"; '
                     'format "raw" }\n')
    with open(os.path.join(speech, "speechd.conf"), "w") as conf:
        conf.write('AudioOutputMethod "alsa"\nDefaultModule espeak-ng\n'
                   'AddModule "espeak-ng" "sd_espeak-ng" "espeak-ng.conf"\n'
                   'DefaultLanguage "en"\n')
    return {"HOME": home, "XDG_CONFIG_HOME": os.path.join(home, ".config"),
            "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
            "XDG_CACHE_HOME": os.path.join(home, ".cache")}


def start_orca(processes, env, scratch):
    """The speech dispatcher and then Orca, with preferences of its own, on the desktop
    of env (made with orca_home's environment); returns Orca's debug log once Orca has
    said that it is on. The caller holds the machine's Orca lock."""
    socket_path = os.path.join(env["XDG_RUNTIME_DIR"], SPEECH_SOCKET)
    with open(os.path.join(scratch, "speech-dispatcher.log"), "wb") as log:
        processes.start(["speech-dispatcher", "--run-single", "--timeout", "0",
                         "--config-dir", os.path.join(env["XDG_CONFIG_HOME"], "speech-dispatcher"),
                         "--communication-method", "unix_socket", "--socket-path", socket_path],
                        env=env, stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT)
    wait_for("the speech dispatcher", lambda: accepts_connections(socket_path))
    prefs = os.path.join(scratch, "orca")
    os.mkdir(prefs)
    with open(os.path.join(prefs, "orca-customizations.py"), "w") as customizations:
        # The debug log line by line, as it happens, rather than in blocks; what it
        # speaks and little else (all of it slows Orca down several times over).
        customizations.write("import orca.debug\norca.debug.debugFile = "
                             "open(orca.debug.debugFile.name, 'a', buffering=1)\n"
                             "orca.debug.debugLevel = orca.debug.LEVEL_INFO\n")
    orca_log = OrcaLog(os.path.join(scratch, "orca-debug.log"))
    with open(os.path.join(scratch, "orca.out"), "wb") as out:
        orca = processes.start(["orca", "--user-prefs", prefs, "--debug-file", orca_log.path],
                               env=env, stdin=subprocess.DEVNULL, stdout=out,
                               stderr=subprocess.STDOUT)

    def on():
        if orca.poll() is not None:
            with open(os.path.join(scratch, "orca.out"), "rb") as output:
                fail(f"orca ended with {orca.returncode}: {output.read().decode()[-1000:]}")
        return "Screen reader on." in orca_log.spoken()

    wait_for("Orca to say that it is on", on, ORCA_TIMEOUT)
    return orca_log


ORCA_TIMEOUT = 30.0  # for Orca to start, and to say what it has to


class OrcaLog:
    """What Orca says, read from its debug log: each SPEECH OUTPUT, each piece of text
    it hands the speech dispatcher (say-all speaks in pieces), each BRAILLE LINE, and
    each application it was told has gone. The
    log is read as it grows; Orca writes each record, over one or more lines, at once."""

    RECORD = re.compile(r"^\d\d:\d\d:\d\d\.\d+ - ", re.MULTILINE)
    CONTINUED = "\n" + " " * 18  # how a record's further lines are indented
    SPOKEN = re.compile(r"SPEECH OUTPUT: '(.*)' ?\{'established'", re.DOTALL)
    HANDED_ON = re.compile(r"SPEECH DISPATCHER: Speaking '(.*)' ?\n", re.DOTALL)
    BRAILLED = re.compile(r"BRAILLE LINE:  '(.*)'\n", re.DOTALL)
    # An application gone from the desktop (it ended), as the registry tells Orca.
    APP_GONE = re.compile(r"EVENT MANAGER: object:children-changed:remove for "
                          r"\[desktop frame \| [^\]]*\] in None \(\d+, \d+, (.*)\)\n")

    def __init__(self, path):
        self.path = path
        self.read_to = 0
        self.tail = ""  # from the start of the last record read, which may go on
        # from the records before it
        self.said = {self.SPOKEN: [], self.HANDED_ON: [], self.BRAILLED: [], self.APP_GONE: []}

    def found(self, pattern):
        """What pattern's group matches in each record so far."""
        try:
            with open(self.path, "rb") as log:
                log.seek(self.read_to)
                data = log.read()
        except FileNotFoundError:
            data = b""
        data = data[:data.rfind(b"\n") + 1]  # whole lines only
        self.read_to += len(data)
        records = [record.replace(self.CONTINUED, "\n") for record in
                   self.RECORD.split(self.tail + data.decode("utf-8", errors="replace"))]
        self.tail = records.pop()
        for each, said in self.said.items():
            said += [match.group(1) for match in map(each.match, records) if match]
        last = pattern.match(self.tail.replace(self.CONTINUED, "\n"))
        return self.said[pattern] + ([last.group(1)] if last else [])

    def spoken(self):
        """The utterances, in order."""
        return self.found(self.SPOKEN)

    def apps_gone(self):
        """Each application Orca was told has left the desktop, in order."""
        return self.found(self.APP_GONE)

    def brailled(self):
        """Each line Orca puts on the braille display, in order."""
        return self.found(self.BRAILLED)

    def handed_on(self):
        """The text of each piece handed to the speech dispatcher, in order."""
        return [html.unescape(re.sub(r"<[^>]*>", "", piece)) for piece in
                self.found(self.HANDED_ON)]


def use_desktop(env):
    """Makes env this process's own environment: for the X tools and the accessibility
    client run from here."""
    os.environ.clear()
    os.environ.update(env)


def run_tool(*command, env=None, timeout=START_TIMEOUT):
    """Runs an X tool to its end, within timeout seconds; returns its stdout."""
    try:
        result = subprocess.run(command, capture_output=True, timeout=timeout, env=env)
    except subprocess.TimeoutExpired:
        fail(f"{command[0]} did not end within {timeout:.0f} s")
    if result.returncode != 0:
        fail(f"{command[0]} failed: {result.stderr.decode(errors='replace').strip()}")
    return result.stdout


def clipboard_text():
    """The X clipboard's text (xclip, as UTF-8), or None where it holds none or xclip does
    not answer."""
    try:
        result = subprocess.run(["xclip", "-selection", "clipboard", "-o", "-t", "UTF8_STRING"],
                                capture_output=True, timeout=START_TIMEOUT)
    except subprocess.TimeoutExpired:
        return None
    return result.stdout.decode(errors="replace") if result.returncode == 0 else None


def lit_area(shot, threshold="25%"):
    """x, y, width, height of the largest patch of the screenshot lighter than threshold:
    the box, on a black screen (Weston's, an Xvfb's; a pointer is a far smaller patch)."""
    found = run_tool("convert", shot, "-threshold", threshold, "-define",
                     "connected-components:verbose=true", "-connected-components", "8",
                     "null:").decode()
    patches = [[int(number) for number in match] for match in re.findall(
        r"(\d+)x(\d+)\+(\d+)\+(\d+) \S+ (\d+) (?:srgb\(255,255,255\)|gray\(255\)|white)", found)]
    if not patches:
        fail("nothing is light on the screen")
    width, height, x, y, _ = max(patches, key=lambda patch: patch[4])
    return x, y, width, height


def visible_window_of(pid):
    """The first visible X window of the process, or None."""
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)],
                           capture_output=True, timeout=START_TIMEOUT)
    windows = found.stdout.split()
    return windows[0].decode() if found.returncode == 0 and windows else None


def started_by(pid):
    """The process and those it started, directly or not, while they run."""
    found = [pid]
    for parent in found:
        try:
            with open(f"/proc/{parent}/task/{parent}/children") as children:
                found += [int(child) for child in children.read().split()]
        except FileNotFoundError:
            pass
    return found


def wait_for_window(process, what):
    """The visible window of the process or of one it started, and that one's pid;
    fails should the process end first. what names the process in messages."""
    def window_or_early_exit():
        if process.poll() is not None:
            fail(f"{what} ended with {process.returncode} before a window showed")
        for pid in started_by(process.pid):
            window = visible_window_of(pid)
            if window:
                return window, pid
        return None

    return wait_for("the window", window_or_early_exit)


def wait_until_active(box, what="the box"):
    """Until the box's window is the active one as the box itself sees it: it has
    handled its focus-in, so keys sent from now on reach a box that knows it has the
    focus."""
    wait_for(f"{what} to be active", lambda: box.window.get_state_set().contains(
        box.atspi.StateType.ACTIVE))


def title_of(window):
    """The window's title, as bytes; it must be set, if only to ""."""
    name = run_tool("xdotool", "getwindowname", window)
    expect_equal("getwindowname ends with a line feed", name[-1:], b"\n")
    # A title that is set, even to "", is a _NET_WM_NAME property; a missing one is not found.
    net_name = run_tool("xprop", "-id", window, "-notype", "_NET_WM_NAME").decode()
    if not net_name.startswith("_NET_WM_NAME = "):
        fail(f"the window has no _NET_WM_NAME: {net_name.strip()}")
    return name[:-1]


class Accessible:
    """The box of a process as the accessibility bus describes it."""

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
        """Every node of that role under node (the application by default), in the
        order of the tree."""
        node = node or self.application
        wanted = getattr(self.atspi.Role, role)
        found = [node] if node.get_role() == wanted else []
        for i in range(node.get_child_count()):
            found += self.with_role(role, node.get_child_at_index(i))
        return found

    def text_of(self, node):
        text = self.atspi.Text
        return text.get_text(node, 0, text.get_character_count(node))

    def lines_of(self, node):
        """The node's text as laid out, line by line, with line ends removed."""
        text, lines, offset = self.atspi.Text, [], 0
        while offset < text.get_character_count(node):
            line = text.get_string_at_offset(node, offset, self.atspi.TextGranularity.LINE)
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
    """The message: the first text view (role TEXT) or, in a box without one, the first
    label, in the order of the tree; the labels of buttons are not messages."""
    atspi = box.atspi

    def outside_buttons(node, role):
        if node.get_role() == atspi.Role.PUSH_BUTTON:
            return None
        if node.get_role() == role:
            return node
        for i in range(node.get_child_count()):
            found = outside_buttons(node.get_child_at_index(i), role)
            if found is not None:
                return found
        return None

    for role in (atspi.Role.TEXT, atspi.Role.LABEL):
        found = outside_buttons(box.application, role)
        if found is not None:
            return found
    fail("the box shows no text outside its buttons")


# Characters of a message, at most, in the box's description; of a title, in its name.
SPOKEN_MESSAGE_CHARS = 2000
MESSAGE_GOES_ON = "The message goes on: Tab to its text to read all of it."
TITLE_GOES_ON = "The title goes on: Ctrl+C copies all of it."
UNTITLED = "Information"  # an untitled box's name, as GTK's own untitled dialog's (in English)


def expect_told(what, told, text, goes_on):
    """told is the whole text, or for a longer one than SPOKEN_MESSAGE_CHARS its leading
    whole lines (or words), at least half of what the limit holds but blanks, and then
    goes_on."""
    if len(text) <= SPOKEN_MESSAGE_CHARS:
        expect_equal(what, told, text)
        return
    part = told.removesuffix(goes_on).removesuffix("\n")
    least = len(text[:SPOKEN_MESSAGE_CHARS].rstrip()) // 2
    if part == told or not text.startswith(part) or \
            not least <= len(part) <= SPOKEN_MESSAGE_CHARS:
        fail(f"the long {what} is {told[:60]!r}...{told[-60:]!r}")


def expect_alert(box, title, text):
    """The box is a dialog named by its title, described by its message as a screen
    reader announces them (the whole of each, or a long one's leading part and a note
    that it goes on; an untitled box by GTK's own name of an untitled information
    dialog), with its icon, if any, named Information."""
    if box.window.get_role() != box.atspi.Role.DIALOG:
        fail(f"the window's role is {box.window.get_role_name()}, not dialog")
    description = box.window.get_description()
    expect_told("accessible description", description, text, MESSAGE_GOES_ON)
    name = box.window.get_name()
    if title:
        expect_told("accessible name", name, title, TITLE_GOES_ON)
    elif not name or name == description:  # the locale's own word for Information
        fail(f"the untitled box is named {name[:60]!r}")
    names = [icon.get_name() for icon in box.with_role("ICON")]
    if any(name != "Information" for name in names):
        fail(f"the icons are named {names}")


def wait_for_text(box, node, expected):
    """The node's text once it is all there: a long one may come in parts."""
    last = None

    def complete():
        nonlocal last
        last = box.text_of(node)
        return last == expected

    try:
        wait_for("the whole text", complete, SETTLE_TIMEOUT)
    except AssertionError:
        expect_equal("text", last, expected)
    return last


def expect_quiet_ok(process, stderr, still_running):
    """The process ends within EXIT_TIMEOUT with an answered box's status, having written
    nothing to the file stderr; still_running says what failed otherwise."""
    try:
        status = process.wait(EXIT_TIMEOUT)
    except subprocess.TimeoutExpired:
        fail(still_running)
    expect_equal("exit status", status, ANSWERED)
    stderr.seek(0)
    expect_equal("stderr", stderr.read(), b"")


def run_reporting(case, prefix, run):
    """Runs run(scratch) in a scratch directory of its own (named prefix...); prints ok,
    FAIL or skipped (with the reason) for case and returns the exit status: 0, 1 or
    SKIPPED."""
    with tempfile.TemporaryDirectory(prefix=prefix) as scratch:
        try:
            run(scratch)
        except AssertionError as failure:
            print(f"FAIL {case}: {failure}", file=sys.stderr)
            return 1
        except Skipped as reason:
            print(f"skipped {case}: {reason}")
            return SKIPPED
    print(f"ok {case}")
    return 0


def driver_options(description, cases, needed, before_list=()):
    """A test driver's command line: --list, or the options in needed (name: help) and a
    case, all of them required then. cases is the table of cases by name, or a function
    that makes it from the parsed options; before_list names the options (name: help)
    that --list needs as well, such as the file the cases are read from. Returns the
    options and the cases, or None once --list has printed the names."""
    parser = argparse.ArgumentParser(description=description)
    for name, help_text in dict(before_list).items():
        parser.add_argument(f"--{name}", required=True, help=help_text)
    parser.add_argument("--list", action="store_true", help="print the case names")
    for name, help_text in needed.items():
        parser.add_argument(f"--{name}", help=help_text)
    parser.add_argument("case", nargs="?")
    options = parser.parse_args()
    found = cases(options) if callable(cases) else cases
    if options.list:
        print(";".join(found))
        return None
    if not options.case or any(getattr(options, name.replace("-", "_")) is None
                               for name in needed):
        parser.error(", ".join(f"--{name}" for name in needed) + " and a case are needed")
    if options.case not in found:
        parser.error(f"no case {options.case!r} (any more): reconfigure")
    return options, found


def run_driver(doc, cases, needed, run_case, before_list=()):
    """A test driver's whole main(): its command line (driver_options, described by the
    first line of doc), then run_case(case, options, scratch) for the case it names, in
    a scratch directory of its own, reported by run_reporting. Returns the exit status."""
    parsed = driver_options(doc.splitlines()[0], cases, needed, before_list)
    if parsed is None:
        return 0
    options, found = parsed
    prefix = f"tellbox-{os.path.splitext(os.path.basename(sys.argv[0]))[0]}-"
    return run_reporting(options.case, prefix,
                         lambda scratch: run_case(found[options.case], options, scratch))


def screen_size(text):
    width, _, height = text.partition("x")
    return int(width), int(height)


def main():
    """Runs a command on a desktop of its own; see the module's description."""
    parser = argparse.ArgumentParser(description="Runs a command on a virtual desktop.")
    screens = parser.add_mutually_exclusive_group()
    screens.add_argument("--x11", type=screen_size, metavar="WxH", help="an Xvfb screen")
    screens.add_argument("--wayland", type=screen_size, metavar="WxH",
                         help="a headless Weston screen")
    parser.add_argument("--bus", action="store_true", help="a session bus as well")
    parser.add_argument("--seat", action="store_true",
                        help="give Weston a keyboard and a pointer, from an Xvfb it runs on")
    parser.add_argument("--screenshots", action="store_true",
                        help="let weston-screenshooter take Weston's screen")
    parser.add_argument("command", nargs="+")
    options = parser.parse_args()

    with tempfile.TemporaryDirectory(prefix="tellbox-desktop-") as scratch, \
            Processes() as processes:
        runtime = os.path.join(scratch, "runtime")
        os.mkdir(runtime, 0o700)
        try:
            if options.wayland:
                env = start_wayland_desktop(processes, runtime, os.path.join(scratch, "weston.log"),
                                            *options.wayland, bus=options.bus,
                                            screenshots=options.screenshots, seat=options.seat)
            else:
                env = start_x_desktop(processes, runtime, *(options.x11 or (1024, 768)),
                                      bus=options.bus)
        except AssertionError as failure:
            print(f"desktop.py: {failure}", file=sys.stderr)
            return 1
        return subprocess.run(options.command, env=env).returncode


if __name__ == "__main__":
    sys.exit(main())
