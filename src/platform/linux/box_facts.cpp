// Probing the display once for the facts the box is built from.
#include "box_facts.h"

#include "compact_theme.h"

#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <gdk/gdkwayland.h>
#include <gdk/gdkx.h>
#include <stdlib.h>
#include <string.h>
#include <wayland-client.h>
#include <xcb/xcb.h>

#include <initializer_list>
#include <vector>

// Logical pixels of the height left on Wayland for the panels desktops draw at the
// screen's edges: GNOME Shell's top bar (32) and a dock fixed at the bottom, as
// Dash-to-Dock's with icons of 64 px (100), the tallest pair common desktops keep.
// Panels are as tall on every monitor, whatever its size, so the reserve is fixed.
static const int kWaylandPanelReserve = 132;

static const char kStrutPartial[] = "_NET_WM_STRUT_PARTIAL";
static const char kStrut[] = "_NET_WM_STRUT";

// Where a dock window (a panel, i3bar) reserves an edge of the screen with
// _NET_WM_STRUT_PARTIAL, or _NET_WM_STRUT, the part of area (in device pixels, on a
// screen screenWidth by screenHeight) that the edge's strip overlaps is taken off.
static void TakeOffStrut(const long strut[12], int screenWidth, int screenHeight,
                         GdkRectangle *area)
{
    const auto across = [&](long from, long to) {
        return from <= area->x + area->width - 1 && to >= area->x;
    };
    const auto down = [&](long from, long to) {
        return from <= area->y + area->height - 1 && to >= area->y;
    };
    int left = area->x, top = area->y;
    int right = area->x + area->width, bottom = area->y + area->height;
    if (strut[0] > 0 && down(strut[4], strut[5])) left = MAX(left, static_cast<int>(strut[0]));
    if (strut[1] > 0 && down(strut[6], strut[7]))
        right = MIN(right, screenWidth - static_cast<int>(strut[1]));
    if (strut[2] > 0 && across(strut[8], strut[9])) top = MAX(top, static_cast<int>(strut[2]));
    if (strut[3] > 0 && across(strut[10], strut[11]))
        bottom = MIN(bottom, screenHeight - static_cast<int>(strut[3]));
    if (right > left && bottom > top) *area = {left, top, right - left, bottom - top};
}

// A window's CARDINAL property of up to count values, from the answer to a GetProperty
// asked for it; how many it has. Takes the answer, or its error.
static int CardinalsOf(xcb_connection_t *connection, xcb_get_property_cookie_t asked, long *values,
                       int count)
{
    xcb_generic_error_t *error = nullptr;
    xcb_get_property_reply_t *reply = xcb_get_property_reply(connection, asked, &error);
    int got = 0;
    if (reply != nullptr && reply->type == XCB_ATOM_CARDINAL && reply->format == 32)
    {
        got = MIN(count, xcb_get_property_value_length(reply) / 4);
        const auto *data = static_cast<const uint32_t *>(xcb_get_property_value(reply));
        for (int i = 0; i < got; ++i)
            values[i] = data[i];
    }
    free(reply);
    free(error);
    return got;
}

// The two struts a window may have, asked for at once: only those whose atom exists (a
// window can have no property that nothing has named).
struct StrutsAsked
{
    xcb_get_property_cookie_t partial, whole;
};

static const xcb_get_property_cookie_t kNotAsked = {0};

static StrutsAsked AskStruts(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t partial,
                             xcb_atom_t whole)
{
    StrutsAsked asked = {kNotAsked, kNotAsked};
    if (partial != XCB_ATOM_NONE)
        asked.partial = xcb_get_property(connection, 0, window, partial, XCB_ATOM_CARDINAL, 0, 12);
    if (whole != XCB_ATOM_NONE)
        asked.whole = xcb_get_property(connection, 0, window, whole, XCB_ATOM_CARDINAL, 0, 4);
    return asked;
}

// The window's strut, from the answers to AskStruts: _NET_WM_STRUT_PARTIAL, else
// _NET_WM_STRUT over the whole edges; taken off area (in device pixels).
static void TakeOffStrutsAsked(xcb_connection_t *connection, StrutsAsked asked, int screenWidth,
                               int screenHeight, GdkRectangle *area)
{
    long strut[12] = {};
    bool found =
        asked.partial.sequence != 0 && CardinalsOf(connection, asked.partial, strut, 12) == 12;
    if (found)
    {
        if (asked.whole.sequence != 0) xcb_discard_reply(connection, asked.whole.sequence);
    }
    else if (asked.whole.sequence != 0 && CardinalsOf(connection, asked.whole, strut, 4) == 4)
    {
        strut[5] = strut[7] = screenHeight - 1; // whole edges
        strut[9] = strut[11] = screenWidth - 1;
        found = true;
    }
    if (found) TakeOffStrut(strut, screenWidth, screenHeight, area);
}

// The children of a window, from the answer to a QueryTree asked for it (none if it
// went meanwhile).
static std::vector<xcb_window_t> ChildrenOf(xcb_connection_t *connection,
                                            xcb_query_tree_cookie_t asked)
{
    std::vector<xcb_window_t> children;
    xcb_generic_error_t *error = nullptr;
    if (xcb_query_tree_reply_t *reply = xcb_query_tree_reply(connection, asked, &error))
    {
        const xcb_window_t *first = xcb_query_tree_children(reply);
        children.assign(first, first + xcb_query_tree_children_length(reply));
        free(reply);
    }
    free(error);
    return children;
}

static xcb_atom_t AtomIfNamed(xcb_connection_t *connection, xcb_intern_atom_cookie_t asked)
{
    xcb_generic_error_t *error = nullptr;
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(connection, asked, &error);
    const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    free(reply);
    free(error);
    return atom;
}

static const char kWorkArea[] = "_NET_WORKAREA";

// The first round of the display's reading on X11, sent whole before any answer is read:
// where the pointer is, the atoms of the two struts (only if some client has named them:
// a window can have no property that nothing has named), the top-level windows, and the
// work area's atom, GDK's (interned through Xlib last, which sends the rest first).
struct FirstRound
{
    xcb_connection_t *connection;
    xcb_window_t root;
    xcb_query_pointer_cookie_t pointer;
    xcb_intern_atom_cookie_t partial, whole;
    xcb_query_tree_cookie_t tops;
    xcb_atom_t workArea;
};

static FirstRound SendFirstRound(GdkDisplay *display)
{
    Display *x = GDK_DISPLAY_XDISPLAY(display);
    FirstRound round = {};
    round.connection = XGetXCBConnection(x);
    round.root = static_cast<xcb_window_t>(DefaultRootWindow(x));
    round.pointer = xcb_query_pointer(round.connection, round.root);
    round.partial = xcb_intern_atom(round.connection, 1, strlen(kStrutPartial), kStrutPartial);
    round.whole = xcb_intern_atom(round.connection, 1, strlen(kStrut), kStrut);
    round.tops = xcb_query_tree(round.connection, round.root);
    // In GDK's and Xlib's caches, where GDK reads the work area itself again.
    round.workArea =
        static_cast<xcb_atom_t>(gdk_x11_get_xatom_by_name_for_display(display, kWorkArea));
    return round;
}

// The first round's answers, where they are not needed (the pointer's is read first).
static void DiscardFirstRound(const FirstRound &round)
{
    for (const unsigned sequence :
         {round.partial.sequence, round.whole.sequence, round.tops.sequence})
        xcb_discard_reply(round.connection, sequence);
}

// A window manager that publishes no _NET_WORKAREA (i3) leaves GDK's work area the whole
// monitor, under the bars it keeps on the screen: the struts of the top-level windows
// and of the windows they frame bound it instead. area and scale are the monitor's, in
// logical pixels. Over a slow link each round trip counts (ssh -X, with 40 windows: a
// synchronous read of each would take 200 round trips), so the requests go out in
// rounds, each sent whole before its first answer is read, whatever the number of
// windows: the first round (with the pointer's place, which the monitor needed); the
// work area, the top-level windows' struts and children; the children's struts. Where GDK
// found a work area smaller than the monitor, none is waited for; where a work area is
// published, only the first two.
static void KeepClearOfStruts(GdkDisplay *display, const FirstRound &round, GdkMonitor *monitor,
                              int scale, GdkRectangle *area)
{
    xcb_connection_t *connection = round.connection;
    GdkRectangle geometry;
    gdk_monitor_get_geometry(monitor, &geometry);
    if (area->width < geometry.width || area->height < geometry.height)
    {
        DiscardFirstRound(round);
        return;
    }
    const xcb_atom_t partial = AtomIfNamed(connection, round.partial);
    const xcb_atom_t wholeEdges = AtomIfNamed(connection, round.whole);
    if (partial == XCB_ATOM_NONE && wholeEdges == XCB_ATOM_NONE)
    {
        xcb_discard_reply(connection, round.tops.sequence);
        return;
    }
    Display *x = GDK_DISPLAY_XDISPLAY(display);
    const int screenWidth = DisplayWidth(x, DefaultScreen(x));
    const int screenHeight = DisplayHeight(x, DefaultScreen(x));
    const std::vector<xcb_window_t> tops = ChildrenOf(connection, round.tops);
    xcb_get_property_cookie_t workArea = kNotAsked;
    if (round.workArea != XCB_ATOM_NONE)
        workArea =
            xcb_get_property(connection, 0, round.root, round.workArea, XCB_ATOM_CARDINAL, 0, 4);
    std::vector<xcb_query_tree_cookie_t> framedAsked;
    std::vector<StrutsAsked> strutsAsked;
    for (const xcb_window_t top : tops)
    {
        framedAsked.push_back(xcb_query_tree(connection, top));
        strutsAsked.push_back(AskStruts(connection, top, partial, wholeEdges));
    }
    long values[4] = {};
    if (workArea.sequence != 0 && CardinalsOf(connection, workArea, values, 4) == 4)
    {
        // Published: GDK's work area stands, and the rest is not waited for.
        for (size_t i = 0; i < tops.size(); ++i)
        {
            xcb_discard_reply(connection, framedAsked[i].sequence);
            for (const xcb_get_property_cookie_t asked :
                 {strutsAsked[i].partial, strutsAsked[i].whole})
                if (asked.sequence != 0) xcb_discard_reply(connection, asked.sequence);
        }
        return;
    }
    GdkRectangle device = {area->x * scale, area->y * scale, area->width * scale,
                           area->height * scale};
    std::vector<xcb_window_t> framed;
    for (size_t i = 0; i < tops.size(); ++i)
    {
        TakeOffStrutsAsked(connection, strutsAsked[i], screenWidth, screenHeight, &device);
        const std::vector<xcb_window_t> children = ChildrenOf(connection, framedAsked[i]);
        framed.insert(framed.end(), children.begin(), children.end());
    }
    strutsAsked.clear();
    for (const xcb_window_t window : framed)
        strutsAsked.push_back(AskStruts(connection, window, partial, wholeEdges));
    for (const StrutsAsked &asked : strutsAsked)
        TakeOffStrutsAsked(connection, asked, screenWidth, screenHeight, &device);
    const int left = (device.x + scale - 1) / scale, top = (device.y + scale - 1) / scale;
    *area = {left, top, (device.x + device.width) / scale - left,
             (device.y + device.height) / scale - top};
}

// On X11, the monitor under the pointer, from the first round's answer (GDK would ask
// for the pointer in a round trip of its own), in GDK's logical pixels; else the primary
// or first one.
static GdkMonitor *MonitorForNewWindow(GdkDisplay *display, const FirstRound *round)
{
    if (round != nullptr)
    {
        xcb_generic_error_t *error = nullptr;
        xcb_query_pointer_reply_t *pointer =
            xcb_query_pointer_reply(round->connection, round->pointer, &error);
        GdkMonitor *under = nullptr;
        if (pointer != nullptr && pointer->same_screen)
        {
            GdkWindow *root = gdk_screen_get_root_window(gdk_display_get_default_screen(display));
            const int scale = MAX(1, gdk_window_get_scale_factor(root));
            under = gdk_display_get_monitor_at_point(display, pointer->root_x / scale,
                                                     pointer->root_y / scale);
        }
        free(pointer);
        free(error);
        if (under != nullptr) return under;
    }
    GdkMonitor *primary = gdk_display_get_primary_monitor(display);
    return primary != nullptr ? primary : gdk_display_get_monitor(display, 0);
}

// What each Wayland output says of itself: where it is in the compositor's space, its
// current mode in pixels, its scale. GDK gives a monitor's size in pixels, not logical
// ones, where the compositor lays monitors out in pixels (mutter, unless its monitors'
// framebuffers are scaled): a box planned from that size at scale 2 would come out
// twice the monitor's size. Read once, on a queue of the box's own.
struct Output
{
    int x, y, width, height, scale;
};
static const int kMostOutputs = 16;
static Output sOutputs[kMostOutputs];
static int sOutputCount = -1; // not read yet

static void OnGeometry(void *data, wl_output *, int32_t x, int32_t y, int32_t, int32_t, int32_t,
                       const char *, const char *, int32_t)
{
    Output *output = static_cast<Output *>(data);
    output->x = x;
    output->y = y;
}

static void OnMode(void *data, wl_output *, uint32_t flags, int32_t width, int32_t height, int32_t)
{
    if ((flags & WL_OUTPUT_MODE_CURRENT) == 0) return;
    Output *output = static_cast<Output *>(data);
    output->width = width;
    output->height = height;
}

static void OnDone(void *, wl_output *) {}

static void OnScale(void *data, wl_output *, int32_t factor)
{
    static_cast<Output *>(data)->scale = factor;
}

static void OnText(void *, wl_output *, const char *) {} // name, description: version 4

static const wl_output_listener kOutputListener = {OnGeometry, OnMode, OnDone,
                                                   OnScale,    OnText, OnText};

static void OnGlobal(void *data, wl_registry *registry, uint32_t name, const char *interface,
                     uint32_t version)
{
    if (g_strcmp0(interface, wl_output_interface.name) != 0 || sOutputCount >= kMostOutputs) return;
    Output *output = &sOutputs[sOutputCount];
    *output = Output{0, 0, 0, 0, 1};
    auto *bound = static_cast<wl_output *>(
        wl_registry_bind(registry, name, &wl_output_interface, MIN(version, 2u)));
    wl_output_add_listener(bound, &kOutputListener, output);
    g_ptr_array_add(static_cast<GPtrArray *>(data), bound);
    ++sOutputCount;
}

static void OnGlobalRemoved(void *, wl_registry *, uint32_t) {}

static const wl_registry_listener kRegistryListener = {OnGlobal, OnGlobalRemoved};

static void ReadOutputs(GdkDisplay *display)
{
    if (sOutputCount >= 0) return;
    sOutputCount = 0;
    if (!GDK_IS_WAYLAND_DISPLAY(display)) return;
    wl_display *shown = gdk_wayland_display_get_wl_display(display);
    wl_event_queue *queue = wl_display_create_queue(shown);
    auto *wrapper = static_cast<wl_display *>(wl_proxy_create_wrapper(shown));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy *>(wrapper), queue);
    wl_registry *registry = wl_display_get_registry(wrapper);
    g_autoptr(GPtrArray) outputs = g_ptr_array_new();
    wl_registry_add_listener(registry, &kRegistryListener, outputs);
    wl_display_roundtrip_queue(shown, queue); // the globals
    wl_display_roundtrip_queue(shown, queue); // each output's events
    for (guint i = 0; i < outputs->len; ++i)
        wl_output_destroy(static_cast<wl_output *>(g_ptr_array_index(outputs, i)));
    wl_registry_destroy(registry);
    wl_proxy_wrapper_destroy(wrapper);
    wl_event_queue_destroy(queue);
}

// The monitor's size in logical pixels: GDK's, or that divided by the scale where GDK's
// is the output's mode in pixels.
static GdkRectangle LogicalGeometry(GdkMonitor *monitor)
{
    GdkRectangle whole;
    gdk_monitor_get_geometry(monitor, &whole);
    for (int i = 0; i < sOutputCount; ++i)
    {
        const Output &output = sOutputs[i];
        if (output.x == whole.x && output.y == whole.y && output.scale > 1 &&
            output.width == whole.width && output.height == whole.height)
        {
            whole.width /= output.scale;
            whole.height /= output.scale;
            break;
        }
    }
    return whole;
}

// On Wayland GDK gives no work area (it reports the monitor's whole geometry), and a
// new window's monitor is known only once its surface has entered one: the box is
// planned for the smallest monitor (in logical pixels), which it fits on wherever the
// compositor puts it, and bounded again to the one it enters (box_bound.h).
static GdkMonitor *SmallestMonitor(GdkDisplay *display)
{
    GdkMonitor *smallest = nullptr;
    long least = 0;
    for (int i = 0, count = gdk_display_get_n_monitors(display); i < count; ++i)
    {
        GdkMonitor *monitor = gdk_display_get_monitor(display, i);
        const GdkRectangle area = LogicalGeometry(monitor);
        const long size = static_cast<long>(area.width) * area.height;
        if (smallest == nullptr || size < least) smallest = monitor, least = size;
    }
    return smallest;
}

GdkRectangle WorkAreaOf(GdkMonitor *monitor, bool x11)
{
    GdkRectangle area, whole;
    gdk_monitor_get_workarea(monitor, &area);
    gdk_monitor_get_geometry(monitor, &whole);
    if (!x11 && area.width == whole.width && area.height == whole.height)
        area = whole = LogicalGeometry(monitor);
    // Where GDK knows no work area it is the whole monitor: the panels that desktops draw
    // at the screen's edges are left room. GNOME Shell's top bar is 32 px tall, Weston's
    // panel 32 px, KDE Plasma's default panel 44 px (with Plasma 6's floating gap, 52),
    // Dash-to-Dock's dock 100 px with icons of 64 px (84 with its default 48); the
    // reserve takes a top bar and a bottom dock together. The box is at most three
    // quarters of the screen wide: a dock at a side has room.
    if (!x11 && area.width == whole.width && area.height == whole.height)
    {
        const int reserve = MIN(kWaylandPanelReserve, area.height / 4);
        area.y += reserve / 2;
        area.height -= reserve;
    }
    return area;
}

// The least a monitor's smaller side may be in GTK's pixels: 320x240 at GDK_SCALE=3
// leaves 80, which a box still fits.
static const int kLeastLogicalSide = 64;

// On X11, a scale that leaves the monitor less than kLeastLogicalSide pixels high or
// wide (GDK_SCALE=1000: not one pixel) is brought down to the largest that leaves it
// that much: no box fits less, and GTK would spend seconds to minutes laying out and
// drawing glyphs thousands of pixels tall.
static void KeepScaleWithinMonitor(GdkDisplay *display, GdkMonitor *monitor)
{
    // In device pixels: GDK's logical geometry is rounded down to whole pixels.
    GdkRectangle geometry;
    gdk_monitor_get_geometry(monitor, &geometry);
    const int scale = gdk_monitor_get_scale_factor(monitor);
    Display *x = GDK_DISPLAY_XDISPLAY(display);
    const int screenSide =
        MIN(DisplayWidth(x, DefaultScreen(x)), DisplayHeight(x, DefaultScreen(x)));
    const int side = MIN(screenSide, MAX(1, MIN(geometry.width, geometry.height)) * scale);
    if (scale <= 1 || side / scale >= kLeastLogicalSide) return;
    gdk_x11_display_set_window_scale(display, MAX(1, side / kLeastLogicalSide));
}

// The least a monitor's smaller side may hold at the font resolution, in points: ten
// lines of a 10-point font, with their spacing. At 1024x768 that allows up to 460 dpi,
// GDK_DPI_SCALE=4.8 over 96.
static const double kLeastSidePoints = 120;

// A font resolution that leaves the monitor less than kLeastSidePoints high or wide
// (GDK_DPI_SCALE=1000: 96,000 dpi, a button taller than the screen) is brought down to
// the largest that leaves it that much: no box fits less, and the plan could not hold
// it on the screen. GDK_DPI_SCALE goes down with it, so that GTK keeps the resolution
// should the desktop's settings change while the box is shown.
static void KeepFontResolutionWithinMonitor(GdkDisplay *display, GdkMonitor *monitor, bool x11)
{
    GdkScreen *screen = gdk_display_get_default_screen(display);
    const double resolution = gdk_screen_get_resolution(screen); // -1: the default, 96
    GdkRectangle geometry;
    if (x11)
        gdk_monitor_get_geometry(monitor, &geometry);
    else
        geometry = LogicalGeometry(monitor);
    const double most = MAX(1, MIN(geometry.width, geometry.height)) * 72.0 / kLeastSidePoints;
    if (resolution <= most) return;
    gdk_screen_set_resolution(screen, most);
    const char *scale = g_getenv("GDK_DPI_SCALE");
    const double given = scale != nullptr ? g_ascii_strtod(scale, nullptr) : 0;
    if (given > 0)
    {
        char lowered[G_ASCII_DTOSTR_BUF_SIZE];
        g_setenv("GDK_DPI_SCALE",
                 g_ascii_dtostr(lowered, sizeof lowered, given * most / resolution), TRUE);
    }
}

BoxFacts ProbeDisplay(GdkDisplay *display)
{
    BoxFacts facts = {};
    facts.x11 = GDK_IS_X11_DISPLAY(display);
    facts.compactTheme = InstallCompactThemeIfDefault(display, facts.x11);
    if (!facts.x11) ReadOutputs(display);
    const FirstRound round = facts.x11 ? SendFirstRound(display) : FirstRound{};
    if (GdkMonitor *monitor =
            facts.x11 ? MonitorForNewWindow(display, &round) : SmallestMonitor(display))
    {
        if (facts.x11) KeepScaleWithinMonitor(display, monitor);
        KeepFontResolutionWithinMonitor(display, monitor, facts.x11);
        facts.workArea = WorkAreaOf(monitor, facts.x11);
        facts.scale = gdk_monitor_get_scale_factor(monitor);
        if (facts.x11)
            KeepClearOfStruts(display, round, monitor, MAX(1, facts.scale), &facts.workArea);
    }
    else
    {
        if (facts.x11) DiscardFirstRound(round);
        GdkWindow *root = gdk_screen_get_root_window(gdk_display_get_default_screen(display));
        facts.workArea = {0, 0, gdk_window_get_width(root), gdk_window_get_height(root)};
        facts.scale = gdk_window_get_scale_factor(root);
    }
    facts.workArea.width = MAX(1, facts.workArea.width);
    facts.workArea.height = MAX(1, facts.workArea.height);
    facts.scale = MAX(1, facts.scale);
    return facts;
}
