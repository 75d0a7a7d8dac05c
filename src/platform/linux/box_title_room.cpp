// The title bar's room, asked of the window manager with _NET_REQUEST_FRAME_EXTENTS:
// it sets _NET_FRAME_EXTENTS on the unmapped window to the frame it will draw, which
// the box waits for briefly. A window manager that does not offer the request (KWin,
// i3), or does not answer in time, leaves the reserve.
#include "box_title_room.h"

#include "box_pieces.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <errno.h>
#include <gdk/gdkx.h>

static const int kButtonsPerSide = 3;      // an icon or menu and two buttons, or three buttons
static const int kButtonRoom = 28;         // a title bar button with its spacing, at scale 1
static const int kOwnCloseButton = 48;     // GTK's own title bar: its close button and spacing
static const gint64 kFrameWaitUs = 250000; // for the window manager's answer, in all
static const int kLargerTitleFont = 5;     // a title font up to a fifth wider than the window's

static const int kBarPadding = 6;            // a title bar's height beyond its font's line
static const double kLargestTitleFont = 2.5; // times the window's font, told by the bar

// The frame assumed, in device pixels (left, right, top, bottom), where a window manager
// runs and does not tell its frame before the window is mapped: KWin's Breeze draws 0,
// 0, 41, 0, and does not scale it with GDK_SCALE.
static const long kUntoldFrame[4] = {4, 4, 48, 4};

// The frame that the window manager says it will draw: left, right, top, bottom; known
// once it has said it, and titled where it has a title bar (its top wider than its
// bottom).
struct Frame
{
    long sides[4];
    bool known;
    bool titled;
};

static Frame ReadFrame(Display *display, Window window, Atom extents)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    Frame frame = {{0, 0, 0, 0}, false, false};
    if (XGetWindowProperty(display, window, extents, 0, 4, False, XA_CARDINAL, &type, &format,
                           &count, &after, &data) == Success &&
        type == XA_CARDINAL && format == 32 && count == 4)
    {
        const long *sides = reinterpret_cast<const long *>(data);
        frame = {{sides[0], sides[1], sides[2], sides[3]}, true, sides[2] > sides[3]};
    }
    if (data != nullptr) XFree(data);
    return frame;
}

// A PropertyNotify of window's frame extents.
struct FrameChange
{
    Window window;
    Atom extents;
};

static Bool IsFrameChange(Display *, XEvent *event, XPointer data)
{
    const FrameChange *change = reinterpret_cast<const FrameChange *>(data);
    return event->type == PropertyNotify && event->xproperty.window == change->window &&
           event->xproperty.atom == change->extents;
}

// Whether the window manager set the frame extents before deadline (monotonic clock): it
// waits on the connection for their PropertyNotify (GDK selects property changes on
// every top-level window), and takes that event alone from Xlib's queue, so that no
// other event of the box is handled before it is shown.
static bool WaitForFrameChange(Display *display, const FrameChange &change, gint64 deadline)
{
    XEvent event;
    for (;;)
    {
        if (XCheckIfEvent(display, &event, IsFrameChange,
                          reinterpret_cast<XPointer>(const_cast<FrameChange *>(&change))))
            return true;
        const gint64 left = deadline - g_get_monotonic_time();
        if (left <= 0) return false;
        GPollFD connection = {ConnectionNumber(display), G_IO_IN, 0};
        if (g_poll(&connection, 1, static_cast<gint>((left + 999) / 1000)) < 0 && errno != EINTR)
            return false;
    }
}

// The frame, in device pixels, where the window manager tells it in time: within
// kFrameWaitUs on the monotonic clock, however long each round trip takes (on a slow
// remote display one alone may take a tenth of a second).
static Frame AskFrame(GdkWindow *shown)
{
    const Frame unknown = {{0, 0, 0, 0}, false, false};
    GdkScreen *screen = gdk_window_get_screen(shown);
    if (!gdk_x11_screen_supports_net_wm_hint(
            screen, gdk_atom_intern_static_string("_NET_REQUEST_FRAME_EXTENTS")))
        return unknown;
    GdkDisplay *gdkDisplay = gdk_window_get_display(shown);
    Display *display = GDK_WINDOW_XDISPLAY(shown);
    const FrameChange change = {GDK_WINDOW_XID(shown), gdk_x11_get_xatom_by_name_for_display(
                                                           gdkDisplay, "_NET_FRAME_EXTENTS")};

    XEvent request = {};
    request.xclient.type = ClientMessage;
    request.xclient.window = change.window;
    request.xclient.message_type =
        gdk_x11_get_xatom_by_name_for_display(gdkDisplay, "_NET_REQUEST_FRAME_EXTENTS");
    request.xclient.format = 32;
    XSendEvent(display, GDK_WINDOW_XID(gdk_screen_get_root_window(screen)), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &request);
    XFlush(display);
    const gint64 deadline = g_get_monotonic_time() + kFrameWaitUs;
    // Read once at first: a manager may have set them already, as it saw the window.
    Frame frame = ReadFrame(display, change.window, change.extents);
    while (!frame.known && WaitForFrameChange(display, change, deadline))
        frame = ReadFrame(display, change.window, change.extents);
    return frame.known ? frame : unknown;
}

static int InLogicalPixels(long device, int scale)
{
    return static_cast<int>((MAX(0, device) + scale - 1) / scale);
}

static BoxFrame InLogicalPixels(const long sides[4], int scale, bool told, bool titled)
{
    return {InLogicalPixels(sides[0], scale),
            InLogicalPixels(sides[1], scale),
            InLogicalPixels(sides[2], scale),
            InLogicalPixels(sides[3], scale),
            told,
            titled};
}

BoxFrame FrameReserve(GdkScreen *screen, int scale)
{
    // No manager at all draws nothing; one that does not tell (KWin) gets the reserve.
    if (!GDK_IS_X11_SCREEN(screen) ||
        g_strcmp0(gdk_x11_screen_get_window_manager_name(screen), "unknown") == 0)
        return BoxFrame{0, 0, 0, 0, false, false};
    return InLogicalPixels(kUntoldFrame, MAX(1, scale), false, true);
}

BoxFrame AskFrame(GtkWidget *window)
{
    GdkWindow *shown = gtk_widget_get_window(window);
    if (!GDK_IS_X11_WINDOW(shown)) return BoxFrame{0, 0, 0, 0, false, false};
    // Without a window manager, nothing to ask; asked first, as GDK keeps no answer of
    // "none" and asks the display again at each question about the manager.
    if (g_strcmp0(gdk_x11_screen_get_window_manager_name(gdk_window_get_screen(shown)),
                  "unknown") == 0)
        return BoxFrame{0, 0, 0, 0, false, false};
    const int scale = MAX(1, gdk_window_get_scale_factor(shown));
    const Frame told = AskFrame(shown);
    if (!told.known) return FrameReserve(gdk_window_get_screen(shown), scale);
    return InLogicalPixels(told.sides, scale, true, told.titled);
}

GdkRectangle InsideFrame(GdkRectangle area, const BoxFrame &frame)
{
    const int width = area.width - frame.left - frame.right;
    const int height = area.height - frame.top - frame.bottom;
    if (width < 1 || height < 1) return area;
    return {area.x + frame.left, area.y + frame.top, width, height};
}

// How much larger than the window's font the manager's title font is, as far as its
// title bar's height tells: a bar is about its font's line and kBarPadding tall, so a bar
// taller than the window's font needs says a larger font (Openbox draws a bar of 21
// pixels at its default 8 pt, 29 at 12 pt bold, 33 at 14 pt, 41 at 18 pt), up to
// kLargestTitleFont times the window's. 1 where the bar is no taller: a manager that keeps
// its theme's bar height whatever the font (IceWM) tells nothing this way, and there
// only the fifth more is reserved.
static double TitleFontScale(GtkWidget *window, int bar)
{
    g_autoptr(PangoLayout) layout = gtk_widget_create_pango_layout(window, "Ag");
    int line = 0;
    pango_layout_get_pixel_size(layout, nullptr, &line);
    if (line <= 0 || bar - kBarPadding <= line) return 1.0;
    return MIN(kLargestTitleFont, static_cast<double>(bar - kBarPadding) / line);
}

// Whether the manager draws its icon and each button about as wide as its title bar is
// tall, whatever the bar's height, and centres its title between the wider side's
// buttons: Openbox, whose bar and buttons grow with its title font (at 14 pt its three
// buttons and their padding take 94 pixels of a 33-pixel bar's side). Others keep their
// buttons' size as their bar grows (mutter's bar is 37 pixels tall at its default font,
// for one close button), and the reserve covers them.
static bool ButtonsGrowWithBar(GtkWidget *window)
{
    GdkScreen *screen = gdk_window_get_screen(gtk_widget_get_window(window));
    return g_strcmp0(gdk_x11_screen_get_window_manager_name(screen), "Openbox") == 0;
}

int MeasureTitleRoom(GtkWidget *window, const BoxFrame &frame, int titleWidth)
{
    GdkWindow *shown = gtk_widget_get_window(window);
    if (!GDK_IS_X11_WINDOW(shown)) return 2 * kOwnCloseButton;
    if (frame.told && !frame.titled) return kNoTitleBar;
    const int reserve = kButtonsPerSide * kButtonRoom;
    const int bar = frame.top - frame.bottom;
    const double larger = frame.told ? TitleFontScale(window, bar) : 1.0;
    int side = frame.told ? MIN(reserve, kButtonsPerSide * bar) : reserve;
    if (larger > 1.0 && ButtonsGrowWithBar(window)) side = kButtonsPerSide * bar;
    // What the title gains in the larger font (WidthForTitle adds the bold's eighth).
    const int wider = static_cast<int>(titleWidth * (larger - 1.0) + 0.5);
    return 2 * side + titleWidth / kLargerTitleFont + wider;
}

const char *ShownTitleEnd(const char *title)
{
    const char *end = title;
    for (int count = 0; *end != '\0' && count < kShownTitleChars; ++count)
        end = g_utf8_next_char(end);
    return title + BidiSafeLength(title, static_cast<int>(end - title));
}

bool GtkDrawsTitleBar(GtkWidget *window)
{
    GtkStyleContext *style = gtk_widget_get_style_context(window);
    return gtk_style_context_has_class(style, GTK_STYLE_CLASS_CSD) ||
           gtk_style_context_has_class(style, "solid-csd");
}

static void FindHeaderBar(GtkWidget *child, gpointer found)
{
    if (GTK_IS_HEADER_BAR(child)) *static_cast<GtkWidget **>(found) = child;
}

static GtkWidget *OwnHeaderBar(GtkWidget *window)
{
    GtkWidget *bar = nullptr;
    gtk_container_forall(GTK_CONTAINER(window), FindHeaderBar, &bar);
    return bar;
}

OwnTitleBar SetUpOwnTitleBar(GtkWidget *window, const char *title)
{
    GtkWidget *bar = OwnHeaderBar(window);
    if (bar == nullptr) return OwnTitleBar{-1, -1};
    // The header bar's own title label, but of the shown part only, and cut at its end
    // rather than in the middle; styled as the title, it is measured in the bar's font.
    g_autofree gchar *shown = g_strndup(title, static_cast<gsize>(ShownTitleEnd(title) - title));
    GtkWidget *label = gtk_label_new(shown);
    gtk_label_set_single_line_mode(GTK_LABEL(label), TRUE);
    gtk_label_set_ellipsize(GTK_LABEL(label), PANGO_ELLIPSIZE_END);
    gtk_style_context_add_class(gtk_widget_get_style_context(label), GTK_STYLE_CLASS_TITLE);
    gtk_header_bar_set_custom_title(GTK_HEADER_BAR(bar), label);
    gtk_widget_show(label);
    // Unheld, an ellipsized label asks for its whole text's width: the bar's natural
    // width shows the title whole beside the close button; as much again beside it on
    // the other side centres it, as GTK's own dialogs show their titles.
    int barWidth = 0, text = 0, height = 0;
    gtk_widget_get_preferred_width(bar, nullptr, &barWidth);
    gtk_widget_get_preferred_width(label, nullptr, &text);
    gtk_widget_get_preferred_height_for_width(bar, barWidth, nullptr, &height);
    return OwnTitleBar{barWidth + MAX(0, barWidth - text), height};
}

void HoldOwnTitleBar(GtkWidget *window, int widest)
{
    GtkWidget *bar = OwnHeaderBar(window);
    GtkWidget *label =
        bar != nullptr ? gtk_header_bar_get_custom_title(GTK_HEADER_BAR(bar)) : nullptr;
    if (!GTK_IS_LABEL(label)) return;

    // The label asks for at most as many characters of its font as leave the bar no
    // wider than widest.
    int natural = 0;
    gtk_widget_get_preferred_width(bar, nullptr, &natural);
    if (natural <= widest) return;
    const char *title = gtk_label_get_text(GTK_LABEL(label));
    for (int chars = static_cast<int>(g_utf8_strlen(title, -1)); chars > 1; --chars)
    {
        gtk_label_set_max_width_chars(GTK_LABEL(label), chars);
        gtk_widget_get_preferred_width(bar, nullptr, &natural);
        if (natural <= widest) break;
        // Straight to about the right count, then a character at a time.
        chars = MIN(chars, 1 + static_cast<int>(static_cast<long>(chars) * widest / natural));
    }
}
