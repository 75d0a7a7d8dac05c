// Sizing the box's text area to the monitor the box opens on.
#pragma once

#include <gtk/gtk.h>

// Room around the text that the rest of the box takes: icon, margins, button row.
struct BoxChrome
{
    int width;
    int height;
};

// How many of text's leading bytes are measured, and shown before the box opens: all
// of a text of up to 16 KiB, else about that many, cut before a character. More text
// than that fills the largest box anyway; it is shown once the box is on the screen.
int LeadingLength(const char *text);

// The monitor a new window opens on: the one under the pointer where it is known
// (as GTK centres a window), else the primary or first one.
GdkMonitor *MonitorForNewWindow(GdkDisplay *display);

// The text area's size, and whether its text is taller and scrolls in it.
struct TextArea
{
    int width;
    int height;
    bool scrolls;
};

// The size for the text area of a box on workArea, showing text in view's font, as
// far as its leading part tells:
// lines wrap at words (or inside a word wider than the box) so that a long paragraph
// gives a box wider than tall; text taller than about three quarters of the work
// area gets the height it may have, and scrolls. The whole box stays inside workArea.
TextArea FitTextArea(GtkWidget *view, const char *text, GdkRectangle workArea, BoxChrome chrome);
