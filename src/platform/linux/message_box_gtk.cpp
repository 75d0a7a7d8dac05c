// MessageBoxA over GTK 3: a modal information dialog with one OK button and no parent.
//
// Body and title are shown as given: plain text, never markup; bytes that are not
// UTF-8 appear as replacement characters. Line feeds and carriage returns both break
// lines (Pango ends a paragraph at either). However the dialog is closed (OK, Enter,
// Escape, the window's close button) the result is IDOK, as for a Windows box with a
// single OK button. Without a display the result is 0, with one line on stderr.
#include "platform.h"

#include <gtk/gtk.h>
#include <stdio.h>

// GTK's own notes and warnings (a dialog without a parent, no accessibility bus, ...)
// are nothing the box's caller can act on; only critical faults reach stderr.
static GLogWriterOutput WriteCriticalLogOnly(GLogLevelFlags level, const GLogField *fields,
                                             gsize count, gpointer data)
{
    if ((level & (G_LOG_LEVEL_ERROR | G_LOG_LEVEL_CRITICAL)) == 0) return G_LOG_WRITER_HANDLED;
    return g_log_writer_default(level, fields, count, data);
}

// GTK 3's message dialog no longer draws an icon for its type: put the theme's
// information icon in front of the text, in the row that holds the message area.
static void AddInformationIcon(GtkMessageDialog *dialog)
{
    GtkWidget *row = gtk_widget_get_parent(gtk_message_dialog_get_message_area(dialog));
    if (!GTK_IS_BOX(row)) return;

    GtkWidget *icon = gtk_image_new_from_icon_name("dialog-information", GTK_ICON_SIZE_DIALOG);
    gtk_widget_set_valign(icon, GTK_ALIGN_START);
    gtk_box_pack_start(GTK_BOX(row), icon, FALSE, FALSE, 0);
    gtk_box_reorder_child(GTK_BOX(row), icon, 0);
    gtk_widget_show(icon);
}

int MessageBoxA(HWND, LPCSTR text, LPCSTR caption, UINT)
{
    g_log_set_writer_func(WriteCriticalLogOnly, nullptr, nullptr);
    if (!gtk_init_check(nullptr, nullptr))
    {
        fputs("tellbox: cannot open the display\n", stderr);
        return 0;
    }

    gchar *body = g_utf8_make_valid(text, -1);
    gchar *title = g_utf8_make_valid(caption, -1);

    // "%s" makes the body the label's plain text; it is never parsed as markup.
    GtkWidget *dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_INFO,
                                               GTK_BUTTONS_OK, "%s", body);
    gtk_window_set_title(GTK_WINDOW(dialog), title);
    gtk_window_set_skip_taskbar_hint(GTK_WINDOW(dialog), FALSE); // no parent: the taskbar finds it
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
    AddInformationIcon(GTK_MESSAGE_DIALOG(dialog));
    gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);

    g_free(title);
    g_free(body);
    return IDOK;
}
