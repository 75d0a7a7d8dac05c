// Measuring the box in its window, with GTK and Pango, for the sizing rules
// (box_sizing.h).
#pragma once

#include "box_sizing.h"

#include <gtk/gtk.h>

// The box's widgets, placed in its window (so that their style is the one they are
// drawn with) and shown (a hidden widget asks for no room).
struct BoxWidgets
{
    GtkWidget *window;
    GtkWidget *icon; // null without one
    GtkWidget *button;
    GtkScrolledWindow *scrolled;
    GtkWidget *view; // the text view, in scrolled
};

// Everything but the text: the work area, the icon, the button, the scroll bar, the
// text font's line height, the title's width (in the window's own font: loading the
// bold one only to measure would cost more than the rest of the measuring). The room
// the window manager takes beside and above the title is left unknown (-1).
BoxMeasures MeasureBox(const BoxWidgets &widgets, const char *title, GdkRectangle workArea,
                       int border, int spacing, int leastButton);

// All of text[0, length) measured for the box's plans, once: its leading `measured`
// bytes in the view's font the way the view lays them out (paragraphs wrapping at words
// in one Pango layout, those wrapping at characters from their clusters' widths), the
// rest from its widest pieces (box_pieces.h's RestSurvey), measured alike, and its lines.
// text must outlive it; FreeText lets it go.
struct BoxText;
BoxText *MeasureText(GtkWidget *view, const char *text, int measured, int length);
void FreeText(BoxText *text);

// The box's plan for the measured text and measures: the box is as wide as the whole
// text needs, and scrolls where the whole text does. Sets measures' wholeText: whether
// the plan knows the whole text's height in measures' work area.
BoxPlan PlanText(const BoxText *text, BoxMeasures *measures);
