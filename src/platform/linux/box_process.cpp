// Process set-up for the box: the log filter, the OpenGL switch, the fonts, and the
// line a lost display connection leaves on stderr.
#include "box_process.h"

#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

static const char kLostDisplay[] = "tellbox: lost the connection to the display\n";
static const char kLostCompositor[] = "tellbox: lost the connection to the Wayland compositor\n";

// What GDK's Wayland backend logs just before it ends the process with status 1.
static const char *const kCompositorGone[] = {
    "Error reading events from display",
    "Error flushing display",
    "Lost connection to Wayland compositor",
    "dispatching to Wayland display",
};

// How GTK begins its warning about a fault in a theme's CSS.
static const char kThemeFault[] = "Theme parsing error";

static const char *FieldOf(const GLogField *fields, gsize count, const char *key)
{
    for (gsize i = 0; i < count; ++i)
        if (strcmp(fields[i].key, key) == 0 && fields[i].length < 0)
            return static_cast<const char *>(fields[i].value);
    return "";
}

static bool SaysCompositorGone(const char *domain, const char *message)
{
    if (strcmp(domain, "Gdk") != 0) return false;
    for (const char *words : kCompositorGone)
        if (strstr(message, words) != nullptr) return true;
    return false;
}

// GTK's notes and most of its warnings (no accessibility bus, no MIME database, ...) are
// nothing the box's caller can act on. Critical faults reach stderr, and so do faults
// in a theme's CSS; a lost compositor is told in a line of our own.
static GLogWriterOutput FilterLog(GLogLevelFlags level, const GLogField *fields, gsize count,
                                  gpointer data)
{
    const char *domain = FieldOf(fields, count, "GLIB_DOMAIN");
    if (SaysCompositorGone(domain, FieldOf(fields, count, "MESSAGE")))
    {
        fputs(kLostCompositor, stderr);
        return G_LOG_WRITER_HANDLED;
    }
    const bool shown = (level & (G_LOG_LEVEL_ERROR | G_LOG_LEVEL_CRITICAL)) != 0 ||
                       ((level & G_LOG_LEVEL_WARNING) != 0 && strcmp(domain, "Gtk") == 0 &&
                        g_str_has_prefix(FieldOf(fields, count, "MESSAGE"), kThemeFault));
    return shown ? g_log_writer_default(level, fields, count, data) : G_LOG_WRITER_HANDLED;
}

void PrepareProcess()
{
    g_log_set_writer_func(FilterLog, nullptr, nullptr);
    // A box draws nothing with OpenGL, yet GDK's X11 backend would load and probe the
    // GL driver while it opens the display: by far the largest part of the start-up.
    g_setenv("GDK_GL", "disable", TRUE);
    // Pango sets up fontconfig (reading its configuration and font caches) on a thread
    // of its own once its font map exists; made before GTK opens the display, it is
    // ready by the time the first text is measured.
    pango_cairo_font_map_get_default();
}

// GDK's own handler logs a message and ends the process with status 1, silently.
static int EndOnLostConnection(Display *)
{
    fputs(kLostDisplay, stderr);
    _exit(1);
}

void ReportLostConnection(GdkDisplay *display)
{
    if (GDK_IS_X11_DISPLAY(display)) XSetIOErrorHandler(EndOnLostConnection);
}
