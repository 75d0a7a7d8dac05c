// What the tests that show views on a virtual display share: their long texts, and the
// waits for GTK (what is pending run, the views' windows allocated the widths they ask for).
#pragma once

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <initializer_list>
#include <string>

// part again and again until the text is at least bytes long.
inline std::string Repeated(const std::string &part, size_t bytes)
{
    std::string text;
    while (text.size() < bytes)
        text += part;
    return text;
}

// Runs whatever is pending, without waiting.
inline void Drain()
{
    while (g_main_context_iteration(nullptr, FALSE))
    {
    }
}

// A timeout's callback that keeps it: wakes a waiting loop so that its bound is checked.
inline gboolean Wake(gpointer)
{
    return G_SOURCE_CONTINUE;
}

// Until each window's text is allocated the width it asks for now (the view asks anew as
// it lays out more lines, and GTK allocates that on a later frame), all pending sources
// drained: within a bound.
inline void SettleWidths(std::initializer_list<GtkWidget *> windows)
{
    const auto settled = [&] {
        Drain();
        for (GtkWidget *window : windows)
        {
            GtkWidget *scrolled = gtk_bin_get_child(GTK_BIN(window));
            int width = 0;
            gtk_widget_get_preferred_width(scrolled, &width, nullptr);
            if (gtk_widget_get_allocated_width(scrolled) != width) return false;
        }
        return true;
    };
    const gint64 end = g_get_monotonic_time() + 10 * G_TIME_SPAN_SECOND;
    const guint wake = g_timeout_add(20, Wake, nullptr);
    bool done = settled();
    while (!done && g_get_monotonic_time() < end)
    {
        g_main_context_iteration(nullptr, TRUE);
        done = settled();
    }
    g_source_remove(wake);
    ASSERT_TRUE(done) << "the views' widths did not settle";
}
