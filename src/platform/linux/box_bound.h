// The last bound on the box's size at run time, whatever the measuring said: the text
// area held to the plan's size, and, where the box still comes out larger than the plan
// allows (text laid out wider or taller than measured, or grown since), the text made
// to scroll more, step by step, and the box centred again.
#pragma once

#include "box_sizing.h"

#include <gtk/gtk.h>

struct BoxBound
{
    GtkWidget *window;
    GtkScrolledWindow *scrolled; // the text's
    BoxPlan plan;
    int scrollBarLength;   // a scroll bar's least length
    bool x11;              // the box centres itself again (on Wayland the compositor places it)
    GdkRectangle workArea; // where it is centred; on Wayland, what it was planned for
    guint pending;         // the idle source bounding the box, while pending
    bool byView;           // its parts are in a view of the largest size: nothing more to bound
    Size centred;          // on X11, the window's size when it was last centred
    bool layingOut;        // the text scrolls across until it is laid out again
    bool stopped;          // the box has ended: no more checks
};

// On X11, the window centred on the work area for the size it asks for now, and that
// size kept: the box centres itself again whenever it asks for another (see KeepBound).
// Inside the work area whatever the size (CentredStart).
void CentreBox(BoxBound *bound);

// The scrolled window held to the plan's text area: it scrolls where the text is taller
// or wider than the area (with a bar in sight where one fits, a bar being scrollBar wide
// with its spacing); a text view alone would ask for more.
void HoldToArea(BoxBound *bound, int scrollBar);

// After a plan made while the box is shown: a text view asks for the width it laid its
// text out to before until it lays it out again, which a text that does not scroll
// across would hold the box to. Until the text is laid out within its new width, it
// scrolls across, by keys and wheel only.
void LayOutAgain(BoxBound *bound);

// From now on, whenever the text view or the window gets a new size, the box is checked
// against its bound once GTK is done, and on X11 centred again where its window now asks
// for another size than the one it was centred for: what GTK measures can change between
// the first centring and the box's first allocation (without any font, Pango measures
// other heights each time, millions of pixels one time, a few the next). The bound
// lives as long as the window, which holds the view.
void KeepBound(BoxBound *bound, GtkWidget *view);

// No more checks (the box has ended).
void StopBounding(BoxBound *bound);
