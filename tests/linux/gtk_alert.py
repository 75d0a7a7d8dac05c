#!/usr/bin/python3
"""GTK's own alert, for comparison: a GtkMessageDialog of the INFO type with one OK
button, showing TEXT as its message and TITLE as its title.

    gtk_alert.py TEXT TITLE
"""

import sys

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import Gtk  # noqa: E402

dialog = Gtk.MessageDialog(message_type=Gtk.MessageType.INFO, buttons=Gtk.ButtonsType.OK,
                           text=sys.argv[1])
dialog.set_title(sys.argv[2])
sys.exit(0 if dialog.run() == Gtk.ResponseType.OK else 1)
