"""Top-level windows with struts, as a tiling window manager (i3) leaves them and
publishes no _NET_WORKAREA: a script for the Python that runs the tests, which creates
them on its DISPLAY, says "ready" and keeps them until it is killed.

    processes.start([sys.executable, "-c", STRUT_WINDOWS, "40"], env=env, stdout=PIPE)
"""

from xlib_script import XLIB_SCRIPT_START

SCREEN_WIDTH = 1024  # of the screen the bar reserves its strip across
TOP_STRUT, BOTTOM_STRUT = 30, 20

# Each window is a frame with its client inside (libX11 through ctypes): the first frames
# a bar that reserves the screen's top TOP_STRUT pixels with _NET_WM_STRUT_PARTIAL, the
# middle one is an unframed panel that reserves the bottom BOTTOM_STRUT with
# _NET_WM_STRUT; argv[1] of them in all.
STRUT_WINDOWS = XLIB_SCRIPT_START + f"""
x.XChangeProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong,
                              ctypes.c_int, ctypes.c_int, ctypes.c_void_p, ctypes.c_int]
x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
root = x.XDefaultRootWindow(display)
count = int(sys.argv[1])
def reserve(window, name, values):
    data = (ctypes.c_long * len(values))(*values)
    x.XChangeProperty(display, window, x.XInternAtom(display, name, 0), 6, 32, 0, data,
                      len(values))
for number in range(count):
    frame = x.XCreateSimpleWindow(display, root, 0, 0, 10, 10, 0, 0, 0)
    client = x.XCreateSimpleWindow(display, frame, 0, 0, 10, 10, 0, 0, 0)
    if number == 0:
        reserve(client, b"_NET_WM_STRUT_PARTIAL",
                [0, 0, {TOP_STRUT}, 0, 0, 0, 0, 0, 0, {SCREEN_WIDTH - 1}, 0, 0])
    elif number == count // 2:
        reserve(frame, b"_NET_WM_STRUT", [0, 0, 0, {BOTTOM_STRUT}])
x.XSync(display, 0)
print("ready", flush=True)
time.sleep(600)
"""
