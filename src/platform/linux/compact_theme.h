// The box's compact theme: GTK's default look for the few widgets a box has.
#pragma once

#include <gdk/gdk.h>

// Before the first widget and before any thread starts (it sets GTK_THEME): on X11,
// when neither the user (GTK_THEME, a GTK settings file) nor the desktop (XSETTINGS)
// names a theme or icon theme other than GTK's default ones, installs the compact
// theme, which GTK then loads instead of parsing all of its default theme. Returns
// whether it did.
bool InstallCompactThemeIfDefault(GdkDisplay *display, bool x11);
