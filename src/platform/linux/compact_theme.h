// The box's compact theme: GTK's default look for the few widgets a box has.
#pragma once

#include <gdk/gdk.h>

// Before the first widget: on X11, when neither the user (GTK_THEME, a GTK settings
// file) nor the desktop (XSETTINGS) names a theme other than GTK's default one, GTK
// loads the compact theme instead of parsing all of its default theme.
void PreferCompactTheme(GdkDisplay *display);
