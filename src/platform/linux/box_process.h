// The process around the box: what is set up before GTK opens the display, how long
// the display may take to answer, and how a lost display connection ends it.
#pragma once

#include "box_end.h"

#include <gdk/gdk.h>

// Before anything else of GLib or GTK runs (the locale set): GLib's log goes through
// a filter (see box_process.cpp), a failed allocation in GLib or in C++ ends the
// process saying "out of memory", GTK leaves the locale as it is, GDK skips OpenGL,
// and Pango starts loading fonts. Sets the environment first, before Pango's thread
// starts: the only change to the environment the box makes.
void PrepareProcess();

// From now until DisplayAnswered, at most kDisplayWaitSeconds: else the process ends
// with BoxEnd::DisplaySilent. For a display that takes the connection and then never
// answers (a stopped X server or compositor, a socket of something else).
void AwaitDisplay();
void DisplayAnswered();

// Why gtk_init failed: no display named at all, or the one named refused.
BoxEnd WhyNoDisplay();

// After gtk_init: a lost connection to the X server (the server ended, or the client
// was killed) ends the process with status 1 and one line on stderr. (GDK's Wayland
// backend ends the process itself; the log filter says so on stderr.)
void ReportLostConnection(GdkDisplay *display);
