// The Linux box over GTK 3: a modal window with the theme's information icon, the
// text and one OK button, fitted to the monitor it opens on and centred there (on
// Wayland the compositor places windows).
//
// Body and title are shown as given: plain text, never markup; bytes that are not
// UTF-8 appear as replacement characters. The text sits in a read-only text view,
// which lays out lazily, so a long log shows at once, and scrolls when it is taller
// than the box may be. However the box is closed (OK, Enter, Escape, the window's
// close button) the result is IDOK, as for a Windows box with a single OK button.
// Ctrl+C copies the whole box as a Windows box does. Without a display the result
// is 0, with one line on stderr.
#include "message_box.h"

#include "box_copy.h"
#include "box_fit.h"
#include "box_icons.h"
#include "compact_theme.h"
#include "platform.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <stdio.h>

#include <string>

static const char kButtonLabel[] = "OK";
static const int kBorder = 18;  // around the icon, the text and the button
static const int kSpacing = 12; // between icon and text, and above the button

// The box's text, and what its handlers need.
struct Box
{
    const char *title;
    const char *body;
    int shownFirst;        // bytes of body in the view before the box opens
    GtkTextBuffer *buffer; // the view's
    bool copied;
};

// GTK's own notes and warnings (no accessibility bus, ...) are nothing the box's
// caller can act on; only critical faults reach stderr.
static GLogWriterOutput WriteCriticalLogOnly(GLogLevelFlags level, const GLogField *fields,
                                             gsize count, gpointer data)
{
    if ((level & (G_LOG_LEVEL_ERROR | G_LOG_LEVEL_CRITICAL)) == 0) return G_LOG_WRITER_HANDLED;
    return g_log_writer_default(level, fields, count, data);
}

// A box draws nothing with OpenGL, yet GDK's X11 backend would load and probe the GL
// driver while it opens the display: by far the largest part of the start-up.
static void SkipOpenGl()
{
    g_setenv("GDK_GL", "disable", TRUE);
}

// Pango sets up fontconfig (reading its configuration and font caches: a sixth of a
// box's start-up) on a thread of its own once the font map exists; made before GTK
// opens the display, it is ready by the time the first text is measured.
static void StartLoadingFonts()
{
    pango_cairo_font_map_get_default();
}

static GtkWidget *NewBoxWindow(const char *title)
{
    GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWindow *box = GTK_WINDOW(window);
    gtk_window_set_title(box, title);
    gtk_window_set_type_hint(box, GDK_WINDOW_TYPE_HINT_DIALOG);
    gtk_window_set_modal(box, TRUE);
    gtk_window_set_resizable(box, FALSE);
    if (GDK_IS_X11_DISPLAY(gtk_widget_get_display(window)))
        gtk_window_set_position(box, GTK_WIN_POS_CENTER); // by GTK: no window manager needed
    return window;
}

// Screen readers announce a window by its accessible name: the box's title, even an
// empty one.
static void NameAccessibleByTitle(GtkWidget *window, const char *title)
{
    atk_object_set_name(gtk_widget_get_accessible(window), title);
}

// The rest of a long text, added once the box is on the screen (drawing comes first).
static gboolean AppendRest(gpointer data)
{
    Box *box = static_cast<Box *>(data);
    GtkTextIter end;
    gtk_text_buffer_get_end_iter(box->buffer, &end);
    gtk_text_buffer_insert(box->buffer, &end, box->body + box->shownFirst, -1);
    return G_SOURCE_REMOVE;
}

static gboolean OnMapped(GtkWidget *, GdkEvent *, gpointer data)
{
    g_idle_add(AppendRest, data);
    return FALSE;
}

// The text as a message box shows it: on the window's own background, selectable,
// without a cursor. Only its leading part goes in before the box opens.
static GtkWidget *NewTextView(Box *box)
{
    box->buffer = gtk_text_buffer_new(nullptr);
    box->shownFirst = LeadingLength(box->body);
    gtk_text_buffer_set_text(box->buffer, box->body, box->shownFirst);
    GtkWidget *view = gtk_text_view_new_with_buffer(box->buffer);
    g_object_unref(box->buffer);

    GtkTextView *text = GTK_TEXT_VIEW(view);
    gtk_text_view_set_editable(text, FALSE);
    gtk_text_view_set_cursor_visible(text, FALSE);
    gtk_text_view_set_wrap_mode(text, GTK_WRAP_WORD_CHAR);

    GtkCssProvider *css = gtk_css_provider_new();
    gtk_css_provider_load_from_data(css, "textview, textview text { background: none; }", -1,
                                    nullptr);
    gtk_style_context_add_provider(gtk_widget_get_style_context(view), GTK_STYLE_PROVIDER(css),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(css);
    return view;
}

// The view in a scrolled window: one that scrolls, with a scroll bar always in sight,
// when the text is taller than the box may be. Either way the window holds the view
// to the width it is given, where a text view alone would ask for more.
static GtkWidget *NewScrolledText(GtkWidget *view, int width, int height, bool scrolls)
{
    GtkWidget *scrolled = gtk_scrolled_window_new(nullptr, nullptr);
    GtkScrolledWindow *window = GTK_SCROLLED_WINDOW(scrolled);
    gtk_scrolled_window_set_policy(window, GTK_POLICY_NEVER,
                                   scrolls ? GTK_POLICY_ALWAYS : GTK_POLICY_NEVER);
    gtk_scrolled_window_set_overlay_scrolling(window, FALSE);
    gtk_container_add(GTK_CONTAINER(scrolled), view);
    if (!scrolls)
    {
        gtk_widget_set_valign(scrolled, GTK_ALIGN_CENTER);
        gtk_widget_set_size_request(scrolled, width, height);
        return scrolled;
    }

    // Room for the bar and the theme's spacing before it; a pixel more for the border
    // themes give the bar once it is placed.
    int scrollBar = 0, spacing = 0;
    gtk_widget_get_preferred_width(gtk_scrolled_window_get_vscrollbar(window), nullptr, &scrollBar);
    gtk_widget_style_get(scrolled, "scrollbar-spacing", &spacing, nullptr);
    gtk_widget_set_size_request(scrolled, width + scrollBar + spacing + 1, height);
    return scrolled;
}

// The text at the size that fits the monitor.
static GtkWidget *NewTextArea(GtkWidget *view, const char *body, GdkMonitor *monitor,
                              BoxChrome chrome)
{
    GdkRectangle workArea;
    gdk_monitor_get_workarea(monitor, &workArea);
    const TextArea area = FitTextArea(view, body, workArea, chrome);
    // Pango rounds the measured width down to whole pixels; a pixel more keeps every
    // line as it was measured.
    return NewScrolledText(view, area.width + 1, area.height, area.scrolls);
}

static GtkWidget *NewOkButton(GtkWidget *window)
{
    GtkWidget *button = gtk_button_new_with_label(kButtonLabel);
    g_signal_connect_swapped(button, "clicked", G_CALLBACK(gtk_widget_destroy), window);
    gtk_widget_set_can_default(button, TRUE);
    gtk_widget_set_halign(button, GTK_ALIGN_END);
    gtk_widget_set_size_request(button, 88, -1);
    return button;
}

// Icon and text side by side, the button under them; the text goes into the row once
// the rest is in place and can be measured.
static GtkWidget *NewLayout(GtkWidget *icon, GtkWidget *button, GtkWidget **row)
{
    *row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, kSpacing);
    if (icon != nullptr) gtk_box_pack_start(GTK_BOX(*row), icon, FALSE, FALSE, 0);

    GtkWidget *column = gtk_box_new(GTK_ORIENTATION_VERTICAL, kSpacing);
    gtk_container_set_border_width(GTK_CONTAINER(column), kBorder);
    gtk_box_pack_start(GTK_BOX(column), *row, TRUE, TRUE, 0);
    gtk_box_pack_start(GTK_BOX(column), button, FALSE, FALSE, 0);
    return column;
}

// What surrounds the text: the icon's column, the borders and the button's row. The
// widgets must be in the window, which gives them their style, and shown.
static BoxChrome ChromeAround(GtkWidget *icon, GtkWidget *button)
{
    GtkRequisition iconSize = {-kSpacing, 0}, buttonSize;
    if (icon != nullptr)
    {
        gtk_widget_show(icon); // a hidden widget asks for no room
        gtk_widget_get_preferred_size(icon, nullptr, &iconSize);
    }
    gtk_widget_show(button);
    gtk_widget_get_preferred_size(button, nullptr, &buttonSize);
    return BoxChrome{2 * kBorder + iconSize.width + kSpacing,
                     2 * kBorder + kSpacing + buttonSize.height};
}

// Ctrl+C or Ctrl+Insert: the whole box onto the clipboard, as text.
static void CopyBox(GtkWidget *window, Box *box)
{
    const std::string copy = FormatBoxCopy(box->title, box->body, kButtonLabel);
    GtkClipboard *clipboard = gtk_widget_get_clipboard(window, GDK_SELECTION_CLIPBOARD);
    gtk_clipboard_set_text(clipboard, copy.c_str(), static_cast<gint>(copy.size()));
    gtk_clipboard_set_can_store(clipboard, nullptr, 0);
    box->copied = true;
}

static bool IsCopyKey(const GdkEventKey *key)
{
    if ((key->state & gtk_accelerator_get_default_mod_mask()) != GDK_CONTROL_MASK) return false;
    return key->keyval == GDK_KEY_c || key->keyval == GDK_KEY_C || key->keyval == GDK_KEY_Insert ||
           key->keyval == GDK_KEY_KP_Insert;
}

static bool IsClosingKey(const GdkEventKey *key)
{
    switch (key->keyval)
    {
    case GDK_KEY_Escape:
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter:
        return true;
    default:
        return false;
    }
}

// Runs before the focused widget sees the key, so Enter closes the box even while the
// text has the focus.
static gboolean OnKeyPress(GtkWidget *window, GdkEventKey *key, gpointer data)
{
    if (IsCopyKey(key))
    {
        CopyBox(window, static_cast<Box *>(data));
        return TRUE;
    }
    if (IsClosingKey(key))
    {
        gtk_widget_destroy(window);
        return TRUE;
    }
    return FALSE;
}

int ShowGtkBox(const char *text, const char *caption)
{
    g_log_set_writer_func(WriteCriticalLogOnly, nullptr, nullptr);
    SkipOpenGl();
    StartLoadingFonts();
    if (!gtk_init_check(nullptr, nullptr))
    {
        fputs("tellbox: cannot open the display\n", stderr);
        return 0;
    }
    GdkDisplay *display = gdk_display_get_default();
    const bool defaultLook = PreferCompactTheme(display);
    GdkMonitor *monitor = MonitorForNewWindow(display);

    gchar *body = g_utf8_make_valid(text, -1);
    gchar *title = g_utf8_make_valid(caption, -1);
    Box box = {title, body, 0, nullptr, false};

    GtkWidget *window = NewBoxWindow(title);
    NameAccessibleByTitle(window, title);
    GtkWidget *icon = NewInformationIcon(defaultLook, gdk_monitor_get_scale_factor(monitor));
    UseProgramIcon(defaultLook, icon);
    GtkWidget *button = NewOkButton(window);
    GtkWidget *row = nullptr;
    gtk_container_add(GTK_CONTAINER(window), NewLayout(icon, button, &row));
    GtkWidget *area = NewTextArea(NewTextView(&box), body, monitor, ChromeAround(icon, button));
    gtk_box_pack_start(GTK_BOX(row), area, TRUE, TRUE, 0);

    g_signal_connect(window, "key-press-event", G_CALLBACK(OnKeyPress), &box);
    if (body[box.shownFirst] != '\0')
        g_signal_connect(window, "map-event", G_CALLBACK(OnMapped), &box);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    gtk_widget_grab_default(button);
    gtk_widget_grab_focus(button);
    gtk_widget_show_all(window);
    gtk_main();

    // Hand the copy to a clipboard manager, if one runs, so it outlives the box.
    if (box.copied) gtk_clipboard_store(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
    g_free(title);
    g_free(body);
    return IDOK;
}
