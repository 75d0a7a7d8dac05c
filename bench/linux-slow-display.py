#!/usr/bin/python3
"""How long the Linux box takes to appear on a remote X display over a slow link.

A proxy on TCP (DISPLAY=127.0.0.1:N) relays tellbox's X connection to an Xvfb of its
own, holding every chunk for half the round-trip time in each direction; the figure is
the time from starting tellbox to its window being mapped, the median of a few runs,
for each round-trip time. It shows how many round trips a box's start costs, and so how
long a wait for a display that does not answer must be (kDisplayWaitSeconds).

    bench/linux-slow-display.py PROGRAM [RTT_MS...]    (default 0 50 100 200 300 400)

Needs Xvfb and xdotool; PYTHONPATH=tests/support, as for the tests.
"""

import asyncio
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time

from desktop import Processes, start_x_desktop, use_desktop, visible_window_of

RUNS = 3


async def relay(reader, writer, delay):
    """Copies reader to writer, each chunk delay seconds after it arrived, in order."""
    queue = asyncio.Queue()

    async def send():
        while True:
            due, chunk = await queue.get()
            if chunk is None:
                writer.close()
                return
            await asyncio.sleep(max(0.0, due - time.monotonic()))
            writer.write(chunk)
            await writer.drain()

    sender = asyncio.ensure_future(send())
    while True:
        chunk = await reader.read(65536)
        await queue.put((time.monotonic() + delay, chunk or None))
        if not chunk:
            break
    await sender


def start_proxy(x_socket, delay):
    """A thread relaying a free TCP port to x_socket; returns the display number."""
    loop = asyncio.new_event_loop()
    loop.set_exception_handler(lambda *_: None)  # relays cut off when tellbox is killed

    async def serve(client_reader, client_writer):
        server_reader, server_writer = await asyncio.open_unix_connection(x_socket)
        try:
            await asyncio.gather(relay(client_reader, server_writer, delay),
                                 relay(server_reader, client_writer, delay))
        except ConnectionError:  # tellbox killed once its window is there
            pass

    for number in range(100, 200):
        probe = socket.socket()
        try:
            probe.bind(("127.0.0.1", 6000 + number))
        except OSError:
            continue
        finally:
            probe.close()
        server = loop.run_until_complete(
            asyncio.start_server(serve, "127.0.0.1", 6000 + number))
        threading.Thread(target=loop.run_forever, daemon=True).start()
        return number, server
    raise RuntimeError("no free display number for the proxy")


def time_to_window(program, env):
    started = time.monotonic()
    tellbox = subprocess.Popen([program, "Hello, Slow display"], env=env,
                               stderr=subprocess.PIPE)
    try:
        while not visible_window_of(tellbox.pid):
            if tellbox.poll() is not None:
                raise RuntimeError(f"tellbox ended: {tellbox.stderr.read()!r}")
            time.sleep(0.01)
        return time.monotonic() - started
    finally:
        tellbox.kill()
        tellbox.wait()


def main():
    program, *rtts = sys.argv[1:] or [None]
    if program is None:
        print(__doc__)
        return 2
    print("| round trip | box on the screen after |\n| ---: | ---: |")
    for rtt in [int(value) for value in rtts] or [0, 50, 100, 200, 300, 400]:
        with tempfile.TemporaryDirectory() as scratch, Processes() as processes:
            env = start_x_desktop(processes, scratch, bus=False)
            use_desktop(env)
            x_socket = f"/tmp/.X11-unix/X{env['DISPLAY'][1:]}"
            number, _ = start_proxy(x_socket, rtt / 2000)
            slow = {**env, "DISPLAY": f"127.0.0.1:{number}"}
            times = [time_to_window(program, slow) for _ in range(RUNS)]
            print(f"| {rtt} ms | {statistics.median(times):.2f} s |", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
