// Sizing the box to the work area it opens on.
#pragma once

#include <gtk/gtk.h>

// Room around the text that the rest of the box takes: icon, margins, button row; and
// what a scroll bar takes beside or below the text.
struct BoxChrome
{
    int width;
    int height;
    int scrollBar;
};

// How many of text's leading bytes are measured, and shown before the box opens: all
// of a text of up to 16 KiB, else about that many, cut before a character. More text
// than that fills the largest box anyway; it is shown once the box is on the screen.
int LeadingLength(const char *text);

// The text area's size, and whether its text scrolls in it, down or across.
struct TextArea
{
    int width;
    int height;
    bool scrollsDown;
    bool scrollsAcross;
};

// The size for the text area of a box on workArea, showing text in view's font (the
// view in its window, so that its style is the one it is drawn with), as far as text's
// leading `length` bytes tell (`whole`: they are all of it):
// lines wrap at words (or inside a word wider than the box) so that a long paragraph
// gives a box wider than tall; text taller than about three quarters of the work
// area gets the height it may have, and scrolls down; lines that cannot wrap (runs of
// tabs) scroll across. The whole box stays inside workArea.
TextArea FitTextArea(GtkWidget *view, const char *text, int length, bool whole,
                     GdkRectangle workArea, BoxChrome chrome);

// The box's least width for its title: the title in a title bar's font (bold, and up to
// a fifth larger than the window's), with titleRoom pixels on each side of it for what
// the title bar draws there (box_title_room.h), up to the widest box that workArea
// allows.
int WidthForTitle(GtkWidget *window, const char *title, GdkRectangle workArea, int titleRoom);

// The widest box that workArea allows.
int WidestBox(GdkRectangle workArea);
