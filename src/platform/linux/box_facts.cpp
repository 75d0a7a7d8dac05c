// Probing the display once for the facts the box is built from.
#include "box_facts.h"

#include "compact_theme.h"

#include <gdk/gdkx.h>

static GdkMonitor *MonitorForNewWindow(GdkDisplay *display, bool x11)
{
    GdkSeat *seat = gdk_display_get_default_seat(display);
    GdkDevice *pointer = seat != nullptr ? gdk_seat_get_pointer(seat) : nullptr;
    if (pointer != nullptr && x11)
    {
        int x = 0, y = 0;
        gdk_device_get_position(pointer, nullptr, &x, &y);
        if (GdkMonitor *under = gdk_display_get_monitor_at_point(display, x, y)) return under;
    }
    GdkMonitor *primary = gdk_display_get_primary_monitor(display);
    return primary != nullptr ? primary : gdk_display_get_monitor(display, 0);
}

BoxFacts ProbeDisplay(GdkDisplay *display)
{
    BoxFacts facts = {};
    facts.x11 = GDK_IS_X11_DISPLAY(display);
    facts.compactTheme = InstallCompactThemeIfDefault(display, facts.x11);
    if (GdkMonitor *monitor = MonitorForNewWindow(display, facts.x11))
    {
        gdk_monitor_get_workarea(monitor, &facts.workArea);
        facts.scale = gdk_monitor_get_scale_factor(monitor);
    }
    else
    {
        GdkWindow *root = gdk_screen_get_root_window(gdk_display_get_default_screen(display));
        facts.workArea = {0, 0, gdk_window_get_width(root), gdk_window_get_height(root)};
        facts.scale = gdk_window_get_scale_factor(root);
    }
    facts.workArea.width = MAX(1, facts.workArea.width);
    facts.workArea.height = MAX(1, facts.workArea.height);
    facts.scale = MAX(1, facts.scale);
    return facts;
}
