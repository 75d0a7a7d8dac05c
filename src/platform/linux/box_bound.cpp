// The box's last bound at run time (box_bound.h).
#include "box_bound.h"

#include <gdk/gdkx.h>

// How the text scrolls one way: not at all where it was measured to fit (a bar would
// take room the text does not need), else with a bar always in sight where one fits
// beside the area (a bar is at least `length` long), else by keys and wheel only.
static GtkPolicyType ScrollingOf(bool scrolls, int extent, int length)
{
    if (!scrolls) return GTK_POLICY_NEVER;
    return extent >= length ? GTK_POLICY_ALWAYS : GTK_POLICY_EXTERNAL;
}

void HoldToArea(BoxBound *bound, int scrollBar)
{
    // A check pending was for the plan before, whose sizes may still be allocated (on
    // Wayland, until the compositor's next frame): the new plan's allocation asks anew.
    if (bound->pending != 0) g_source_remove(bound->pending);
    bound->pending = 0;
    const TextArea area = bound->plan.text;
    const int barLength = bound->scrollBarLength;
    gtk_scrolled_window_set_policy(bound->scrolled,
                                   ScrollingOf(area.scrollsAcross, area.width, barLength),
                                   ScrollingOf(area.scrollsDown, area.height, barLength));
    gtk_widget_set_valign(GTK_WIDGET(bound->scrolled), area.scrollsDown || area.scrollsAcross
                                                           ? GTK_ALIGN_FILL
                                                           : GTK_ALIGN_CENTER);
    // Pango rounds the measured width down to whole pixels; a pixel more keeps every
    // line as it was measured.
    gtk_widget_set_size_request(GTK_WIDGET(bound->scrolled),
                                area.width + 1 + (area.scrollsDown ? scrollBar : 0),
                                area.height + (area.scrollsAcross ? scrollBar : 0));
}

// One step more of scrolling where the box is larger than the plan allows: the ways
// it did not scroll and should, then by keys and wheel only both ways. False when there
// is no step left.
static bool ScrollMore(const BoxBound *bound, GtkRequisition natural)
{
    GtkPolicyType across, down;
    gtk_scrolled_window_get_policy(bound->scrolled, &across, &down);
    const TextArea area = bound->plan.text;
    const Size largest = bound->plan.largest;
    GtkPolicyType wider = across, taller = down;
    if (across == GTK_POLICY_NEVER)
        wider = ScrollingOf(natural.width > largest.width, area.width, bound->scrollBarLength);
    if (down == GTK_POLICY_NEVER)
        taller = ScrollingOf(natural.height > largest.height, area.height, bound->scrollBarLength);
    if (wider == across && taller == down)
    {
        if (across == GTK_POLICY_EXTERNAL && down == GTK_POLICY_EXTERNAL) return false;
        wider = taller = GTK_POLICY_EXTERNAL;
    }
    gtk_scrolled_window_set_policy(bound->scrolled, wider, taller);
    return true;
}

// What is left when scrolling is not enough (without any font, Pango measures a label
// millions of pixels tall): the box's parts in a view of the largest size, which the
// box scrolls in by keys and wheel.
static void HoldWindow(BoxBound *bound, GtkRequisition natural)
{
    const GtkRequisition held = {MIN(natural.width, bound->plan.largest.width),
                                 MIN(natural.height, bound->plan.largest.height)};
    GtkWidget *layout = gtk_bin_get_child(GTK_BIN(bound->window));
    GtkWidget *view = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(view), GTK_POLICY_EXTERNAL,
                                   GTK_POLICY_EXTERNAL);
    gtk_widget_set_size_request(view, held.width, held.height);
    g_object_ref(layout);
    gtk_container_remove(GTK_CONTAINER(bound->window), layout);
    gtk_container_add(GTK_CONTAINER(view), layout);
    g_object_unref(layout);
    gtk_container_add(GTK_CONTAINER(bound->window), view);
    gtk_widget_show(gtk_bin_get_child(GTK_BIN(view)));
    gtk_widget_show(view);
    bound->byView = true;
}

static bool Fits(GtkRequisition natural, Size largest)
{
    return natural.width <= largest.width && natural.height <= largest.height;
}

// Whether the window manager centres the window itself as it maps it: i3 centres a
// floating window that asks for no place on its workspace (the output less its bars),
// frame and all, as it does GTK's own dialogs. It tells no frame, and it puts the frame's
// corner, not the window, at a place asked for before the map, whatever the window's
// gravity: a box centred by itself would sit lower than GTK's dialogs, and at the bottom
// edge on a small screen. Once the window is mapped, i3 puts the window itself at a
// place asked for, as the others do.
static bool CentredAsMapped(GtkWidget *window)
{
    GdkWindow *shown = gtk_widget_get_window(window);
    if (shown == nullptr || gdk_window_is_visible(shown)) return false;
    const char *manager = gdk_x11_screen_get_window_manager_name(gdk_window_get_screen(shown));
    return g_strcmp0(manager, "i3") == 0;
}

void CentreBox(BoxBound *bound)
{
    if (!bound->x11) return;
    GtkRequisition size;
    gtk_widget_get_preferred_size(bound->window, nullptr, &size);
    const GdkRectangle work = bound->workArea;
    if (!CentredAsMapped(bound->window))
        gtk_window_move(GTK_WINDOW(bound->window), CentredStart(work.x, work.width, size.width),
                        CentredStart(work.y, work.height, size.height));
    bound->centred = Size{size.width, size.height};
}

// Centred again where the window now asks for another size than it was centred for.
static void CentreIfResized(BoxBound *bound)
{
    if (!bound->x11) return;
    GtkRequisition size;
    gtk_widget_get_preferred_size(bound->window, nullptr, &size);
    if (size.width != bound->centred.width || size.height != bound->centred.height)
        CentreBox(bound);
}

void LayOutAgain(BoxBound *bound)
{
    GtkPolicyType across, down;
    gtk_scrolled_window_get_policy(bound->scrolled, &across, &down);
    if (across != GTK_POLICY_NEVER) return;
    gtk_scrolled_window_set_policy(bound->scrolled, GTK_POLICY_EXTERNAL, down);
    bound->layingOut = true;
}

// Whether the text is laid out again within the width it is given: it then no longer
// scrolls across. A text wider than that, which cannot wrap, goes on scrolling across
// (as the check would have it scroll).
static bool LaidOutAgain(BoxBound *bound)
{
    GtkWidget *view = gtk_bin_get_child(GTK_BIN(bound->scrolled));
    int width = 0;
    gtk_widget_get_preferred_width(view, nullptr, &width);
    if (width > gtk_widget_get_allocated_width(view)) return false;
    GtkPolicyType across, down;
    gtk_scrolled_window_get_policy(bound->scrolled, &across, &down);
    gtk_scrolled_window_set_policy(bound->scrolled, GTK_POLICY_NEVER, down);
    bound->layingOut = false;
    return true;
}

// The parts held to the plan's largest size: scrolling more, else in a view.
static void HoldToLargest(BoxBound *bound)
{
    // The window's parts, without what GTK draws around them where it draws the title
    // bar (the bar, and the shadow outside the window's edges): largest is without them.
    GtkWidget *parts = gtk_bin_get_child(GTK_BIN(bound->window));
    GtkRequisition natural;
    gtk_widget_get_preferred_size(parts, nullptr, &natural);
    const Size largest = bound->plan.largest;
    if (bound->layingOut && !LaidOutAgain(bound)) return;
    if (Fits(natural, largest)) return;
    bool fits = false;
    while (!fits && ScrollMore(bound, natural))
    {
        gtk_widget_get_preferred_size(parts, nullptr, &natural);
        fits = Fits(natural, largest);
    }
    if (!fits) HoldWindow(bound, natural);
}

static gboolean Bound(gpointer data)
{
    BoxBound *bound = static_cast<BoxBound *>(data);
    bound->pending = 0;
    if (!bound->byView) HoldToLargest(bound);
    // In its new size, or in the size it asks for now where that changed without any
    // holding (the box was centred for a size measured once, not the one it came to).
    CentreIfResized(bound);
    return G_SOURCE_REMOVE;
}

static void OnAllocated(GtkWidget *, GdkRectangle *, gpointer data)
{
    BoxBound *bound = static_cast<BoxBound *>(data);
    if (bound->pending == 0 && !bound->stopped) bound->pending = g_idle_add(Bound, bound);
}

void KeepBound(BoxBound *bound, GtkWidget *view)
{
    g_signal_connect(view, "size-allocate", G_CALLBACK(OnAllocated), bound);
    if (bound->x11)
        g_signal_connect(bound->window, "size-allocate", G_CALLBACK(OnAllocated), bound);
}

void StopBounding(BoxBound *bound)
{
    if (bound->pending != 0) g_source_remove(bound->pending);
    bound->pending = 0;
    bound->stopped = true;
}
