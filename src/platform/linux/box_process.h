// The process around the box: what is set up before GTK opens the display, and how a
// lost display connection ends it.
#pragma once

#include <gdk/gdk.h>

// Before gtk_init: GTK's log goes through a filter (see box_process.cpp), and GDK
// skips OpenGL. Sets the environment, so it runs before any thread starts.
void PrepareProcess();

// After gtk_init: a lost connection to the X server (the server ended, or the client
// was killed) ends the process with status 1 and one line on stderr. (GDK's Wayland
// backend ends the process itself; the log filter says so on stderr.)
void ReportLostConnection(GdkDisplay *display);

// Pango sets up fontconfig (reading its configuration and font caches) on a thread of
// its own once its font map exists; made early, it is ready by the time the first text
// is measured. After the last change to the environment.
void StartLoadingFonts();
