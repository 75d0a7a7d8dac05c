// The process around the box: what is set up before GTK opens the display, and how a
// lost display connection ends it.
#pragma once

#include <gdk/gdk.h>

// Before gtk_init: GTK's log goes through a filter (see box_process.cpp), GDK skips
// OpenGL, and Pango starts loading fonts. Sets the environment first, before Pango's
// thread starts: the only change to the environment the box makes.
void PrepareProcess();

// After gtk_init: a lost connection to the X server (the server ended, or the client
// was killed) ends the process with status 1 and one line on stderr. (GDK's Wayland
// backend ends the process itself; the log filter says so on stderr.)
void ReportLostConnection(GdkDisplay *display);
