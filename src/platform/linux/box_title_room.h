// The title bar around the box: the room beside the title that the window manager
// takes for its icon and buttons, and GTK's own title bar held to the box's width.
#pragma once

#include <gtk/gtk.h>

// The pixels, on each side of the title, that the title bar around the realized window
// takes: on X11 a reserve for three buttons at the current scale, less where the
// window manager tells the frame it will draw before the window is mapped (buttons
// are about as wide as the title bar is tall); on GTK's own title bar, its close
// button's. Each side gets the wider side's room, as where the title is centred.
int TitleRoom(GtkWidget *window);

// Where GTK draws the title bar itself (Wayland), its title is cut at its end beyond
// `widest` pixels, so that a long title cannot make the box wider than the box's own
// width cap. Call once the window is realized; elsewhere it does nothing.
void HoldOwnTitleBar(GtkWidget *window, const char *title, int widest);
