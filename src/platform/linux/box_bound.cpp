// The box's last bound at run time (box_bound.h).
#include "box_bound.h"

#include "box_facts.h"

#include <gdk/gdkx.h>

static const int kMonitorLookMs = 100; // between looks at the monitor the box entered
static const int kMonitorLooks = 50;   // for five seconds after the box is mapped

// How the text scrolls one way: not at all where it was measured to fit (a bar would
// take room the text does not need), else with a bar always in sight where one fits
// beside the area (a bar is at least `length` long), else by keys and wheel only.
static GtkPolicyType ScrollingOf(bool scrolls, int extent, int length)
{
    if (!scrolls) return GTK_POLICY_NEVER;
    return extent >= length ? GTK_POLICY_ALWAYS : GTK_POLICY_EXTERNAL;
}

void HoldToArea(const BoxBound *bound, int scrollBar)
{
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

// The parts held to the plan's largest size: scrolling more, else in a view.
static void HoldToLargest(BoxBound *bound)
{
    // The window's parts, without what GTK draws around them where it draws the title
    // bar (the bar, and the shadow outside the window's edges): largest is without them.
    GtkWidget *parts = gtk_bin_get_child(GTK_BIN(bound->window));
    GtkRequisition natural;
    gtk_widget_get_preferred_size(parts, nullptr, &natural);
    const Size largest = bound->plan.largest;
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
    if (bound->pending == 0) bound->pending = g_idle_add(Bound, bound);
}

// The box planned again where the monitor it entered has less room than the one it was
// planned for (in logical pixels: a monitor at scale 2 has half its pixels' room). A
// larger monitor leaves the box as it is: it fits there as planned, and a box growing
// after it is placed could reach past the screen's edge where the compositor does not
// place it again (sway).
static void BoundToMonitor(BoxBound *bound)
{
    if (bound->byView) return; // the box's parts are in a view already: the last resort
    GdkWindow *shown = gtk_widget_get_window(bound->window);
    GdkMonitor *monitor =
        shown != nullptr ? gdk_display_get_monitor_at_window(gdk_window_get_display(shown), shown)
                         : nullptr;
    if (monitor != nullptr)
    {
        const GdkRectangle area = WorkAreaOf(monitor, false);
        if (area.width < bound->workArea.width || area.height < bound->workArea.height)
        {
            bound->workArea = area;
            bound->replan(bound, area, bound->replanData);
        }
    }
}

static gboolean LookAtMonitor(gpointer data)
{
    BoxBound *bound = static_cast<BoxBound *>(data);
    BoundToMonitor(bound);
    if (++bound->watched < kMonitorLooks) return G_SOURCE_CONTINUE;
    bound->watch = 0;
    return G_SOURCE_REMOVE;
}

static gboolean OnMapped(GtkWidget *window, GdkEvent *, gpointer data)
{
    BoxBound *bound = static_cast<BoxBound *>(data);
    g_signal_handlers_disconnect_by_func(window, reinterpret_cast<gpointer>(OnMapped), data);
    if (bound->watch == 0) bound->watch = g_timeout_add(kMonitorLookMs, LookAtMonitor, bound);
    return FALSE;
}

// A new scale is known at once: the surface entered a monitor of another scale.
static void OnScaleChanged(GtkWidget *, GParamSpec *, gpointer data)
{
    BoundToMonitor(static_cast<BoxBound *>(data));
}

void KeepBound(BoxBound *bound, GtkWidget *view)
{
    g_signal_connect(view, "size-allocate", G_CALLBACK(OnAllocated), bound);
    if (bound->x11)
        g_signal_connect(bound->window, "size-allocate", G_CALLBACK(OnAllocated), bound);
    if (bound->x11 || bound->replan == nullptr) return;
    g_signal_connect(bound->window, "map-event", G_CALLBACK(OnMapped), bound);
    g_signal_connect(bound->window, "notify::scale-factor", G_CALLBACK(OnScaleChanged), bound);
}

void StopBounding(BoxBound *bound, GtkWidget *view)
{
    g_signal_handlers_disconnect_by_data(view, bound);
    g_signal_handlers_disconnect_by_data(bound->window, bound);
    if (bound->pending != 0) g_source_remove(bound->pending);
    if (bound->watch != 0) g_source_remove(bound->watch);
    bound->pending = 0;
    bound->watch = 0;
}
