// The box's icons: the information icon beside the text, and the program's own icon
// for the window (taskbar, window switcher).
#pragma once

#include <gtk/gtk.h>

// The icon theme's information icon, or null when none can be loaded. With GTK's
// default look at scale 1, it is read straight from the default icon theme's file.
GtkWidget *NewInformationIcon(bool defaultLook, int scale);

// The installed program icon as every window's icon; none where it is not installed.
void UseProgramIcon(bool defaultLook);
