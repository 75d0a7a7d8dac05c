// Choosing the compact theme (compact_theme.css, built in as a resource) over GTK's
// default one: the same look for a box, for a fraction of the start-up, since GTK
// would otherwise parse its default theme's rules for every kind of widget.
//
// It applies only where the default theme would be used anyway: on X11 (on Wayland
// GTK draws the window's frame, which the compact theme does not style) and where no
// theme of the user's or desktop's own is named (GTK_THEME, which GTK reads too, XSETTINGS,
// a GTK settings file). It is a resource at the path GTK loads its default theme from,
// so nothing but registering it is needed: no variable of the environment changes.
#include "compact_theme.h"

// By glib-compile-resources.
void tellbox_compact_theme_register_resource();
GResource *tellbox_compact_theme_get_resource();

static const char kDefaultTheme[] = "Adwaita";
static const char kThemePath[] = "/org/gtk/libgtk/theme/Adwaita/gtk.css";

// Whether GTK, looking its default theme up, finds the compact one.
static bool FindsCompactTheme()
{
    g_autoptr(GBytes) found =
        g_resources_lookup_data(kThemePath, G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
    g_autoptr(GBytes) compact = g_resource_lookup_data(
        tellbox_compact_theme_get_resource(), kThemePath, G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
    return found != nullptr && compact != nullptr && g_bytes_equal(found, compact);
}

static bool DesktopNamesAnother(GdkDisplay *display, const char *setting)
{
    GValue name = G_VALUE_INIT;
    g_value_init(&name, G_TYPE_STRING);
    const bool named =
        gdk_screen_get_setting(gdk_display_get_default_screen(display), setting, &name) &&
        g_strcmp0(g_value_get_string(&name), kDefaultTheme) != 0;
    g_value_unset(&name);
    return named;
}

static bool IsSettingsFile(const char *configDir)
{
    g_autofree gchar *path = g_build_filename(configDir, "gtk-3.0", "settings.ini", nullptr);
    return g_file_test(path, G_FILE_TEST_EXISTS);
}

// A GTK settings file may name a theme, or ask for the dark variant.
static bool HasSettingsFile()
{
    if (IsSettingsFile("/etc") || IsSettingsFile(g_get_user_config_dir())) return true;
    for (const gchar *const *dir = g_get_system_config_dirs(); *dir != nullptr; ++dir)
        if (IsSettingsFile(*dir)) return true;
    return false;
}

bool InstallCompactThemeIfDefault(GdkDisplay *display, bool x11)
{
    if (!x11 || g_getenv("GTK_THEME") != nullptr ||
        DesktopNamesAnother(display, "gtk-theme-name") ||
        DesktopNamesAnother(display, "gtk-icon-theme-name") || HasSettingsFile())
        return false;
    // A lookup registers every resource still waiting to be, GTK's among them. The
    // compact theme's, registered after them, is then found before GTK's own theme.
    g_resources_get_info(kThemePath, G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr, nullptr, nullptr);
    tellbox_compact_theme_register_resource();
    return FindsCompactTheme();
}
