// The box's window: a GtkWindow that holds the box's text, widgets, plan and keys, and
// answers for them all, from its building to its end.
//
// The box is built and planned in one sequence, on X11 and Wayland alike: planned with a
// reserve for the frame, realized, then told its frame (the window manager's, on X11) or
// GTK's own title bar, and planned again for it; then shown, and held to its plan while
// it runs (box_bound.h). Who draws its title bar is decided once, as it is realized.
// Every title bar shows the title's shown part (ShownTitleEnd); the accessible name and
// the copy have the whole title.
#pragma once

#include "box_end.h"
#include "box_facts.h"

#include <gtk/gtk.h>

G_DECLARE_FINAL_TYPE(TellboxBoxWindow, tellbox_box_window, TELLBOX, BOX_WINDOW, GtkWindow)
#define TELLBOX_TYPE_BOX_WINDOW (tellbox_box_window_get_type())

// The box for text and title (UTF-8, which the window takes and frees), built, realized
// and planned for the display's facts, not yet shown; the caller holds a reference.
TellboxBoxWindow *NewBoxWindow(const BoxFacts &facts, gchar *title, gchar *text);

// Shows the box and runs it. An answer, or the window destroyed by another client, ends
// the process inside (with the copy handed over to a clipboard manager first); it
// returns only where the window was destroyed otherwise.
BoxEnd RunBoxWindow(TellboxBoxWindow *window);
