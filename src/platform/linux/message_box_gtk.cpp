// MessageBoxA over GTK 3: a modal information dialog with one OK button.
//
// Body and title are shown as given: plain text, never markup; bytes that are not
// UTF-8 appear as replacement characters. However the dialog is closed, the result
// is IDOK, as for a Windows box with a single OK button.
#include "platform.h"

#include <gtk/gtk.h>
#include <stdio.h>

int MessageBoxA(HWND, LPCSTR text, LPCSTR caption, UINT)
{
    if (!gtk_init_check(nullptr, nullptr))
    {
        fputs("tellbox: cannot open the display\n", stderr);
        return 0;
    }

    gchar *body = g_utf8_make_valid(text, -1);
    gchar *title = g_utf8_make_valid(caption, -1);

    GtkWidget *dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_INFO,
                                               GTK_BUTTONS_OK, "%s", body);
    gtk_window_set_title(GTK_WINDOW(dialog), title);
    gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);

    g_free(title);
    g_free(body);
    return IDOK;
}
