// The box as screen readers present it (box_access.h).
#include "box_access.h"

#include <string.h>

#include <initializer_list>

static const char kInformationName[] = "Information";

// Where the spoken part of a long message ends, limit being a character boundary:
// after its last line break in the second half of the limit, or else after its last
// blank there, or else at the limit.
static size_t SpokenEnd(const char *message, size_t limit)
{
    for (const char *breaks : {"\n\r", " \t"})
        for (size_t end = limit; end > limit / 2; --end)
            if (strchr(breaks, message[end - 1]) != nullptr) return end;
    return limit;
}

// Built by appending, which libstdc++ does in its own (fortified) code, and returned
// as it is (a copy would be an inline memcpy).
std::string SpokenMessage(const char *message)
{
    const char *limit = message;
    for (int count = 0; *limit != '\0' && count < kSpokenMessageChars; ++count)
        limit = g_utf8_next_char(limit);
    std::string spoken;
    if (*limit == '\0') // short enough to be spoken whole
    {
        spoken.append(message);
        return spoken;
    }
    spoken.append(message, SpokenEnd(message, static_cast<size_t>(limit - message)));
    while (!spoken.empty() && strchr("\r\n \t", spoken.back()) != nullptr)
        spoken.pop_back();
    if (!spoken.empty()) spoken.append("\n");
    spoken.append(kMessageGoesOn);
    return spoken;
}

void PresentAsAlert(GtkWidget *window, const char *title, const char *message)
{
    AtkObject *accessible = gtk_widget_get_accessible(window);
    atk_object_set_role(accessible, ATK_ROLE_ALERT);
    // Screen readers announce a window by its accessible name: the title, even an empty one.
    atk_object_set_name(accessible, title);
    atk_object_set_description(accessible, SpokenMessage(message).c_str());
}

void NameInformationIcon(GtkWidget *icon)
{
    if (icon != nullptr) atk_object_set_name(gtk_widget_get_accessible(icon), kInformationName);
}

void BrowseWithCaret(GtkTextView *view)
{
    gtk_text_view_set_cursor_visible(view, TRUE);
    GtkTextBuffer *buffer = gtk_text_view_get_buffer(view);
    GtkTextIter start;
    gtk_text_buffer_get_start_iter(buffer, &start);
    gtk_text_buffer_place_cursor(buffer, &start);
}
