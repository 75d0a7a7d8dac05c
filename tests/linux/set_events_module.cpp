// Test helper: a GTK module (GTK_MODULES=/path/to/it) that sets each top-level window's
// events anew, with gdk_window_set_events and the mask GDK has, as it is mapped: as any
// later change of a window's events through GDK would, this sets the X window's whole
// event mask from GDK's, dropping what the program selected on it behind GDK's back.
#include <gtk/gtk.h>

static gboolean SetEventsAnew(GSignalInvocationHint *, guint count, const GValue *values, gpointer)
{
    if (count == 0) return TRUE;
    GObject *object = static_cast<GObject *>(g_value_get_object(&values[0]));
    if (!GTK_IS_WINDOW(object)) return TRUE;
    GdkWindow *window = gtk_widget_get_window(GTK_WIDGET(object));
    if (window != nullptr) gdk_window_set_events(window, gdk_window_get_events(window));
    return TRUE;
}

extern "C" G_MODULE_EXPORT void gtk_module_init(gint *, gchar ***)
{
    g_type_class_unref(g_type_class_ref(GTK_TYPE_WINDOW));
    g_signal_add_emission_hook(g_signal_lookup("map", GTK_TYPE_WIDGET), 0, SetEventsAnew, nullptr,
                               nullptr);
}
