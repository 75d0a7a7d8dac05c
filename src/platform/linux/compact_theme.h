// The box's compact theme: GTK's default look for the few widgets a box has.
#pragma once

#include <gdk/gdk.h>

// Before the first widget: on X11, when neither the user (GTK_THEME, a GTK settings
// file) nor the desktop (XSETTINGS) names a theme or icon theme other than GTK's
// default ones, installs the compact theme, which GTK then loads as its default theme
// instead of parsing all of that. Returns whether it did.
bool InstallCompactThemeIfDefault(GdkDisplay *display, bool x11);
