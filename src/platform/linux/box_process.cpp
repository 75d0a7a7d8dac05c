// Process set-up for the box: the log filter, the out-of-memory ends, the OpenGL
// switch, the fonts; and why no display could be opened.
#include "box_process.h"

#include "box_end.h"

#include <X11/Xlib.h>
#include <fontconfig/fontconfig.h>
#include <errno.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include <new>

// What GDK's Wayland backend logs just before it ends the process with status 1.
static const char *const kCompositorGone[] = {
    "Error reading events from display",
    "Error flushing display",
    "Lost connection to Wayland compositor",
    "dispatching to Wayland display",
};

// How GTK begins its warning about a fault in a theme's CSS.
static const char kThemeFault[] = "Theme parsing error";

// What GDK logs, twice, opening a Wayland display that has no seat (a headless
// compositor's): nothing the box's caller can act on; the box has no keyboard there.
static const char kNoSeat[] = "gdk_seat_get_keyboard: assertion";

// What GLib logs as an error, and then aborts, when an allocation fails, or a thread
// cannot be had (under a limit on the address space, its stack is what fails).
static const char kFailedAllocation[] = "failed to allocate";
static const char kFailedThread[] = "creating thread ";

// GLib's errors, after which it aborts, end with strerror's words; where it ran out of
// file descriptors (a GWakeup's pipe, under a low RLIMIT_NOFILE), those of EMFILE.
static bool SaysTooManyFiles(const char *message)
{
    return strstr(message, g_strerror(EMFILE)) != nullptr;
}

// What GDK's X11 backend logs (as debug output) as it ends the process on a lost
// connection, from the handler it sets while it opens the display; and how it begins
// its warning about an X error it did not expect, before it ends the process with
// status 1.
static const char kLostXConnection[] = "Fatal IO error";
static const char kXError[] = "received an X Window System error";
static const char kXErrorText[] = "The error was '";
static const char kXErrorRequest[] = "request_code ";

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

// What the X server refused, from GDK's warning: the error and the request, named as
// Xlib names them, as in "BadAlloc (insufficient resources for operation), in
// X_CreatePixmap".
static std::string XErrorOf(const char *message)
{
    std::string what;
    if (const char *text = strstr(message, kXErrorText))
    {
        text += strlen(kXErrorText);
        const char *end = strstr(text, "'.");
        what.assign(text, end != nullptr ? static_cast<size_t>(end - text) : strlen(text));
    }
    const char *request = strstr(message, kXErrorRequest);
    if (request == nullptr) return what;
    const long code = strtol(request + strlen(kXErrorRequest), nullptr, 10);
    char number[24], name[128] = "";
    snprintf(number, sizeof number, "%ld", code);
    GdkDisplay *display = gdk_display_get_default();
    if (display != nullptr && GDK_IS_X11_DISPLAY(display))
        XGetErrorDatabaseText(GDK_DISPLAY_XDISPLAY(display), "XRequest", number, "", name,
                              sizeof name);
    return what + ", in " + (*name != '\0' ? std::string(name) : "request " + std::string(number));
}

// GTK's notes and most of its warnings (no accessibility bus, no MIME database, ...) are
// nothing the box's caller can act on. Critical faults reach stderr, and so do faults
// in a theme's CSS, and debug output where G_MESSAGES_DEBUG asks for it (GLib's own
// writer decides); a lost compositor or X server, an X error, a failed allocation and
// no file descriptor left are told in a line of our own.
static GLogWriterOutput FilterLog(GLogLevelFlags level, const GLogField *fields, gsize count,
                                  gpointer data)
{
    const char *domain = FieldOf(fields, count, "GLIB_DOMAIN");
    const char *message = FieldOf(fields, count, "MESSAGE");
    if ((level & G_LOG_LEVEL_ERROR) != 0 &&
        (strstr(message, kFailedAllocation) != nullptr ||
         (strcmp(domain, "GLib") == 0 && g_str_has_prefix(message, kFailedThread))))
        EndProcess(BoxEnd::OutOfMemory); // before GLib aborts
    if ((level & G_LOG_LEVEL_ERROR) != 0 && SaysTooManyFiles(message))
        EndProcess(BoxEnd::TooManyFiles); // before GLib aborts
    if (strcmp(domain, "Gdk") == 0 && strstr(message, kLostXConnection) != nullptr)
        EndProcess(BoxEnd::LostDisplay); // as GDK would, with status 1
    if (strcmp(domain, "Gdk") == 0 && strstr(message, kXError) != nullptr)
        EndProcess(BoxEnd::DisplayError, XErrorOf(message).c_str()); // as GDK would
    if (SaysCompositorGone(domain, message))
    {
        if (EndHasBegun()) EndProcess(BoxEnd::LostCompositor); // as the end begun says
        SayHowBoxEnded(BoxEnd::LostCompositor); // GDK then ends the process with status 1
        return G_LOG_WRITER_HANDLED;
    }
    if ((level & (G_LOG_LEVEL_DEBUG | G_LOG_LEVEL_INFO)) != 0)
        return g_log_writer_default(level, fields, count, data);
    if (strcmp(domain, "Gdk") == 0 && g_str_has_prefix(message, kNoSeat))
        return G_LOG_WRITER_HANDLED;
    const bool shown = (level & (G_LOG_LEVEL_ERROR | G_LOG_LEVEL_CRITICAL)) != 0 ||
                       ((level & G_LOG_LEVEL_WARNING) != 0 && strcmp(domain, "Gtk") == 0 &&
                        g_str_has_prefix(message, kThemeFault));
    return shown ? g_log_writer_default(level, fields, count, data) : G_LOG_WRITER_HANDLED;
}

// Fontconfig writes its complaints of a configuration it cannot read (FONTCONFIG_FILE
// naming a file that is none) to stderr itself, as "Fontconfig error: ..." lines, on
// the thread Pango sets it up on: nothing the box's caller can act on, and no line of
// the box's. Where the environment names the configuration, it is read first here with
// stderr set aside, and should it complain, made the one Fontconfig uses (its fonts
// found now, quietly too); Fontconfig's lines are dropped and any others kept. Without
// such a variable the system's configuration is left to Pango's thread, as it costs a
// few milliseconds to read.
static void ReadNamedFontConfigurationQuietly()
{
    if (g_getenv("FONTCONFIG_FILE") == nullptr && g_getenv("FONTCONFIG_PATH") == nullptr &&
        g_getenv("FONTCONFIG_SYSROOT") == nullptr)
        return;
    FILE *aside = tmpfile();
    const int saved = aside != nullptr ? dup(STDERR_FILENO) : -1;
    if (saved < 0 || dup2(fileno(aside), STDERR_FILENO) < 0)
    {
        if (saved >= 0) close(saved);
        if (aside != nullptr) fclose(aside);
        return;
    }
    FcConfig *config = FcInitLoadConfig();
    const bool complained = lseek(fileno(aside), 0, SEEK_CUR) > 0;
    if (config != nullptr && complained)
        FcConfigSetCurrent(config); // takes it, and finds the fonts, still quietly
    if (config != nullptr) FcConfigDestroy(config);
    dup2(saved, STDERR_FILENO);
    close(saved);
    rewind(aside);
    char line[1024];
    while (fgets(line, sizeof line, aside) != nullptr)
        if (!g_str_has_prefix(line, "Fontconfig ")) fputs(line, stderr);
    fclose(aside);
}

void PrepareProcess()
{
    g_log_set_writer_func(FilterLog, nullptr, nullptr);
    g_log_writer_default_set_use_stderr(TRUE); // debug lines too: stdout is the caller's
    std::set_new_handler([] { EndProcess(BoxEnd::OutOfMemory); });
    // main has set the locale, before any thread started; setlocale is not thread-safe.
    gtk_disable_setlocale();
    // A box draws nothing with OpenGL, yet GDK's X11 backend would load and probe the
    // GL driver while it opens the display: by far the largest part of the start-up.
    g_setenv("GDK_GL", "disable", TRUE);
    // GDK reads GDK_SCALE as a number and takes 0 (or no number) for 1, but a negative
    // one as it is: GDK_SCALE=-1 gave a window of 1x1 and pixman's lines of invalid
    // rectangles on stderr. A negative one is taken as 0 is.
    const char *scale = g_getenv("GDK_SCALE");
    if (scale != nullptr && atol(scale) < 0) g_setenv("GDK_SCALE", "1", TRUE);
    ReadNamedFontConfigurationQuietly();
    // Pango sets up fontconfig (reading its configuration and font caches) on a thread
    // of its own once its font map exists; made before GTK opens the display, it is
    // ready by the time the first text is measured.
    pango_cairo_font_map_get_default();
}

BoxEnd WhyNoDisplay()
{
    // Xlib's socket, or the Wayland one, could not be had.
    if (errno == EMFILE || errno == ENFILE) return BoxEnd::TooManyFiles;
    const char *x = g_getenv("DISPLAY"), *wayland = g_getenv("WAYLAND_DISPLAY");
    const bool named = (x != nullptr && *x != '\0') || (wayland != nullptr && *wayland != '\0');
    return named ? BoxEnd::DisplayRefused : BoxEnd::NoDisplay;
}
