#!/usr/bin/python3
"""How long the Linux box takes to appear on a remote X display over a slow link, and
how many round trips its start waits for.

A proxy on TCP (x_proxy.XProxy: DISPLAY=127.0.0.1:N) relays tellbox's X connection to an
Xvfb of its own, holding every chunk for half the round-trip time in each direction.
The time is from starting tellbox to its window being mapped, the median of a few runs,
for each round-trip time; the round trips are those the proxy saw a client wait for (a
reply it sent nothing before) until the window was seen, from the last run: on the
box's own connection (GDK's), and on every connection (the accessibility bridge's own,
and those of the D-Bus session bus that GLib starts through the display where there is
none, which the box waits for in gtk_init). It shows how long a wait for a display
that does not answer must be (kDisplayWaitSeconds).

    bench/linux-slow-display.py PROGRAM [--windows N] [--bus] [RTT_MS...]
                                           (default 0 50 100 200 300 400)

--windows N first makes N top-level windows with struts and no _NET_WORKAREA, as i3
leaves them (tests/support/struts.py). Needs Xvfb and xdotool; PYTHONPATH=tests/support,
as for the tests. --bus runs a session bus for it (without one, GLib starts one through
the display).
"""

import statistics
import subprocess
import sys
import tempfile
import time

from desktop import Processes, start_x_desktop, use_desktop, visible_window_of
from struts import STRUT_WINDOWS
from x_proxy import XProxy

RUNS = 3


def time_to_window(program, env, proxy):
    """The time to the window, and the round trips waited for by then: on the box's own
    connection, and on all."""
    started = time.monotonic()
    tellbox = subprocess.Popen([program, "Hello, Slow display"], env=env,
                               stderr=subprocess.PIPE)
    try:
        while not visible_window_of(tellbox.pid):
            if tellbox.poll() is not None:
                raise RuntimeError(f"tellbox ended: {tellbox.stderr.read()!r}")
            time.sleep(0.01)
        return time.monotonic() - started, proxy.waited_on.count(0), len(proxy.waits)
    finally:
        tellbox.kill()
        tellbox.wait()


def main():
    args = sys.argv[1:]
    windows = 0
    if "--windows" in args:
        at = args.index("--windows")
        windows = int(args[at + 1])
        del args[at:at + 2]
    bus = "--bus" in args
    if bus:
        args.remove("--bus")
    if not args:
        print(__doc__)
        return 2
    program, *rtts = args
    print("| round trip | box on the screen after | round trips waited for: the box's, "
          "all |\n| ---: | ---: | ---: |")
    for rtt in [int(value) for value in rtts] or [0, 50, 100, 200, 300, 400]:
        with tempfile.TemporaryDirectory() as scratch, Processes() as processes:
            env = start_x_desktop(processes, scratch, bus=bus)
            use_desktop(env)
            if windows:
                maker = processes.start([sys.executable, "-c", STRUT_WINDOWS, str(windows)],
                                        env=env, stdout=subprocess.PIPE)
                maker.stdout.readline()  # "ready"
            x_socket = f"/tmp/.X11-unix/X{env['DISPLAY'][1:]}"
            times = []
            for _ in range(RUNS):
                with XProxy(x_socket, delay=rtt / 2000) as proxy:
                    took, own, waits = time_to_window(program,
                                                      {**env, "DISPLAY": proxy.display}, proxy)
                    times.append(took)
                    counted = f"{own}, {waits}" if rtt else ""
            print(f"| {rtt} ms | {statistics.median(times):.2f} s | {counted} |", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
