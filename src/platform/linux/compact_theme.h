// The box's compact theme: GTK's default look for the few widgets a box has.
#pragma once

#include <gdk/gdk.h>

// Before the first widget: on X11, when neither the user (GTK_THEME, a GTK settings
// file) nor the desktop (XSETTINGS) names a theme or icon theme other than GTK's
// default ones, GTK loads the compact theme instead of parsing all of its default
// theme. Returns whether the box has GTK's default look, compact theme or not.
bool PreferCompactTheme(GdkDisplay *display);
