"""The lines the Linux tellbox leaves on stderr when a box ends unanswered, or when
stdout cannot be written: what the test drivers expect, written once."""

import os

# Seconds tellbox waits for a display that does not answer: the build's
# TELLBOX_DISPLAY_WAIT_SECONDS, which CTest gives the drivers (60 in the program, shorter
# in a test build).
DISPLAY_WAIT = int(os.environ.get("TELLBOX_DISPLAY_WAIT_SECONDS", "60"))

OUT_OF_MEMORY = b"tellbox: out of memory\n"
NO_DISPLAY = b"tellbox: no display to show the box on: set DISPLAY (X) or WAYLAND_DISPLAY\n"
DISPLAY_REFUSED = (b"tellbox: cannot open the display: check that it runs and that this user "
                   b"may use it (for X, the cookie in XAUTHORITY)\n")
DISPLAY_SILENT = f"tellbox: the display does not answer (waited {DISPLAY_WAIT} seconds)\n".encode()
LOST_DISPLAY = b"tellbox: lost the connection to the display\n"
LOST_COMPOSITOR = b"tellbox: lost the connection to the Wayland compositor\n"
DESTROYED = b"tellbox: the box's window was destroyed before it was answered\n"
TOO_MANY_FILES = b"tellbox: too many open files to show the box: raise the limit (ulimit -n)\n"
CANNOT_WRITE = b"tellbox: cannot write to standard output\n"
