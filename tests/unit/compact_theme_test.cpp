// The Linux box's built-in CSS parses cleanly: GTK would only warn about a broken rule,
// and drop it.
#include <gtk/gtk.h>

#include <gtest/gtest.h>

#include <string>

namespace
{
std::string ParseErrors(const char *path, const char *css)
{
    // The style properties the theme sets belong to these widgets' classes.
    g_type_class_unref(g_type_class_ref(GTK_TYPE_SCROLLBAR));
    g_type_class_unref(g_type_class_ref(GTK_TYPE_SCROLLED_WINDOW));
    std::string errors;
    g_autoptr(GtkCssProvider) provider = gtk_css_provider_new();
    g_signal_connect(provider, "parsing-error",
                     G_CALLBACK(+[](GtkCssProvider *, GtkCssSection *section, GError *error,
                                    std::string *found) {
                         *found += std::to_string(gtk_css_section_get_start_line(section) + 1) +
                                   ": " + error->message + "\n";
                     }),
                     &errors);
    g_autoptr(GError) failure = nullptr;
    const bool loaded = path != nullptr
                            ? gtk_css_provider_load_from_path(provider, path, &failure)
                            : gtk_css_provider_load_from_data(provider, css, -1, &failure);
    if (!loaded && errors.empty()) errors = failure->message;
    return errors;
}

TEST(CompactTheme, ParsesWithoutAnError)
{
    EXPECT_EQ(ParseErrors(TELLBOX_COMPACT_THEME, nullptr), "");
}

TEST(CompactTheme, AFaultyRuleIsReported)
{
    EXPECT_NE(ParseErrors(nullptr, "button { colour: red; }"), "");
}
} // namespace
