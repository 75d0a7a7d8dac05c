// Fitting the text to the monitor: Pango measures it the way the text view will lay
// it out, at widths growing until a wrapped paragraph is wider than tall.
//
// Only the leading kMeasuredBytes are measured: laying out all of a megabyte in one
// paragraph takes the better part of a second.
#include "box_fit.h"

#include <gdk/gdkx.h>

static const int kMeasuredBytes = 16 * 1024;
static const int kLargestPart = 3;   // of 4: the box's width, and the text's height, at most
static const int kTitleBarRoom = 48; // what a window manager's frame may add above the box
static const int kMinimumWidth = 240;

GdkMonitor *MonitorForNewWindow(GdkDisplay *display)
{
    GdkSeat *seat = gdk_display_get_default_seat(display);
    GdkDevice *pointer = seat != nullptr ? gdk_seat_get_pointer(seat) : nullptr;
    if (pointer != nullptr && GDK_IS_X11_DISPLAY(display))
    {
        int x = 0, y = 0;
        gdk_device_get_position(pointer, nullptr, &x, &y);
        return gdk_display_get_monitor_at_point(display, x, y);
    }
    GdkMonitor *primary = gdk_display_get_primary_monitor(display);
    return primary != nullptr ? primary : gdk_display_get_monitor(display, 0);
}

int LeadingLength(const char *text)
{
    int length = 0;
    while (length < kMeasuredBytes && text[length] != '\0')
        ++length;
    if (text[length] != '\0')
        while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
            --length;
    return length;
}

// Pixel size of the layout wrapped at width, or unwrapped for width -1.
static GdkRectangle Measure(PangoLayout *layout, int width)
{
    pango_layout_set_width(layout, width < 0 ? -1 : width * PANGO_SCALE);
    GdkRectangle size = {0, 0, 0, 0};
    pango_layout_get_pixel_size(layout, &size.width, &size.height);
    return size;
}

TextArea FitTextArea(GtkWidget *view, const char *text, GdkRectangle workArea, BoxChrome chrome)
{
    const int widest = MAX(kMinimumWidth, workArea.width * kLargestPart / 4 - chrome.width);
    const int tallest = MAX(1, MIN(workArea.height * kLargestPart / 4,
                                   workArea.height - chrome.height - kTitleBarRoom));

    const int length = LeadingLength(text);
    const bool whole = text[length] == '\0';
    PangoLayout *layout = gtk_widget_create_pango_layout(view, nullptr);
    pango_layout_set_text(layout, text, length);
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);

    GdkRectangle area = Measure(layout, -1);
    if (area.width > widest)
    {
        // Wrap, from a third of the work area wider in steps, until the text is at
        // most half as tall as it is wide, or as wide as the box may be.
        const int step = MAX(1, workArea.width / 16);
        for (int width = MIN(widest, workArea.width / 3);; width = MIN(widest, width + step))
        {
            area = Measure(layout, width);
            area.width = width;
            if (area.height * 2 <= width || width == widest) break;
        }
    }
    g_object_unref(layout);

    const bool scrolls = !whole || area.height > tallest;
    return TextArea{MAX(area.width, 1), scrolls ? tallest : MAX(area.height, 1), scrolls};
}
