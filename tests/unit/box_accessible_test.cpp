// The box's accessible objects on a display: the window as a dialog named by its title and
// described by its message, the icon's name, and the text view's object, whose every
// offset in and out is the text's (never the buffer's, which holds two characters more at
// each cut): character count, text, characters, caret, selection, extents and the events
// that tell of them, for any offset a client may send.
#include "box_access.h"
#include "box_body.h"
#include "settled_views.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace
{
GtkWidget *InWindow(GtkWidget *view)
{
    gtk_text_view_set_editable(GTK_TEXT_VIEW(view), FALSE);
    gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(view), GTK_WRAP_WORD_CHAR);
    GtkWidget *scrolled = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scrolled), GTK_POLICY_NEVER,
                                   GTK_POLICY_ALWAYS);
    gtk_widget_set_size_request(scrolled, 520, 300);
    gtk_container_add(GTK_CONTAINER(scrolled), view);
    GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
    gtk_container_add(GTK_CONTAINER(window), scrolled);
    gtk_widget_show_all(window);
    for (int turns = 0; turns < 20000 && !gtk_widget_get_mapped(window); ++turns)
        g_main_context_iteration(nullptr, TRUE);
    Drain();
    return window;
}

// The box's body and its readable view, shown in a window of the box's width, with all of
// the text in and cut where the view breaks its lines; and GTK's own view of the same text,
// uncut, in a window of the same size.
struct ShownBody
{
    std::string shownText; // the body's text, outliving it
    BoxBody body = {};
    GtkWidget *view = nullptr, *window = nullptr;
    GtkWidget *wholeView = nullptr, *wholeWindow = nullptr;
    AtkText *text = nullptr, *whole = nullptr;

    explicit ShownBody(const std::string &of) : shownText(of)
    {
        StartBody(&body, shownText.c_str());
        view = NewReadableTextView(&body);
        window = InWindow(view);
        SettleWidths({window});
        BrowseWithCaret(GTK_TEXT_VIEW(view));
        CutWhereViewBreaks(&body, GTK_TEXT_VIEW(view));
        AppendRestLater(&body);
        for (int turns = 0; turns < 100000 && !BodyIsWhole(&body); ++turns)
            g_main_context_iteration(nullptr, TRUE);
        Drain();
        text = ATK_TEXT(gtk_widget_get_accessible(view));
        GtkTextBuffer *buffer = gtk_text_buffer_new(nullptr);
        gtk_text_buffer_set_text(buffer, shownText.c_str(), static_cast<gint>(shownText.size()));
        GtkTextIter start;
        gtk_text_buffer_get_start_iter(buffer, &start);
        gtk_text_buffer_place_cursor(buffer, &start);
        wholeView = gtk_text_view_new_with_buffer(buffer);
        g_object_unref(buffer);
        wholeWindow = InWindow(wholeView);
        SettleWidths({window, wholeWindow});
        whole = ATK_TEXT(gtk_widget_get_accessible(wholeView));
    }
    ~ShownBody()
    {
        gtk_widget_destroy(window);
        gtk_widget_destroy(wholeWindow);
        EndBody(&body);
    }
    ShownBody(const ShownBody &) = delete;
    ShownBody &operator=(const ShownBody &) = delete;

    GtkTextBuffer *Buffer() const { return body.buffer; }
    std::vector<int> Cuts() const
    {
        std::vector<int> cuts;
        for (guint i = 0; i < body.cuts->len; ++i)
            cuts.push_back(g_array_index(body.cuts, BodyCut, i).character);
        return cuts;
    }
    // The buffer's character at the text's offset.
    gunichar BufferCharacter(int character) const
    {
        GtkTextIter at;
        gtk_text_buffer_get_iter_at_offset(body.buffer, &at, BufferOffsetOf(&body, character));
        return gtk_text_iter_get_char(&at);
    }
    int BufferCaret() const
    {
        GtkTextIter at;
        gtk_text_buffer_get_iter_at_mark(body.buffer, &at, gtk_text_buffer_get_insert(body.buffer));
        return gtk_text_iter_get_offset(&at);
    }
};

// A text cut several times: 40 KB of one paragraph, and one in two paragraphs.
const std::string kLatin =
    Repeated("Lorem ipsum dolor sit amet, consectetur adipiscing elit. ", 40 * 1024);
const std::string kHebrew = Repeated("שלום עולם טקסט ", 40 * 1024);

std::u32string Characters(const std::string &utf8)
{
    glong count = 0;
    gunichar *wide = g_utf8_to_ucs4_fast(utf8.c_str(), static_cast<glong>(utf8.size()), &count);
    std::u32string characters(reinterpret_cast<char32_t *>(wide), static_cast<size_t>(count));
    g_free(wide);
    return characters;
}

// The text's characters [start, end) as UTF-8.
std::string Between(const std::string &text, int start, int end)
{
    const char *from = g_utf8_offset_to_pointer(text.c_str(), start);
    const char *to = g_utf8_offset_to_pointer(text.c_str(), end);
    return std::string(from, static_cast<size_t>(to - from));
}

class AccessibleText : public testing::TestWithParam<const std::string *>
{
};

// The count is the text's, and every offset holds the text's character, around each cut
// and at its far ends; the buffer holds the same character at the mapped offset.
TEST_P(AccessibleText, OffsetsAreTheTexts)
{
    const std::string &text = *GetParam();
    ShownBody shown(text);
    const std::u32string characters = Characters(text);
    const int count = static_cast<int>(characters.size());
    ASSERT_GE(shown.body.cuts->len, 3u);
    EXPECT_EQ(atk_text_get_character_count(shown.text), count);
    for (const int cut : shown.Cuts())
        for (int offset = cut - 3; offset <= cut + 3; ++offset)
        {
            EXPECT_EQ(atk_text_get_character_at_offset(shown.text, offset),
                      static_cast<gunichar>(characters[static_cast<size_t>(offset)]))
                << offset << " (cut at " << cut << ")";
            EXPECT_EQ(shown.BufferCharacter(offset),
                      static_cast<gunichar>(characters[static_cast<size_t>(offset)]))
                << offset;
            g_autofree gchar *across = atk_text_get_text(shown.text, offset - 5, offset + 5);
            EXPECT_EQ(std::string(across), Between(text, offset - 5, offset + 5)) << offset;
        }
    for (const int offset : {0, count - 1})
        EXPECT_EQ(atk_text_get_character_at_offset(shown.text, offset),
                  static_cast<gunichar>(characters[static_cast<size_t>(offset)]));
    g_autofree gchar *all = atk_text_get_text(shown.text, 0, -1);
    EXPECT_EQ(std::string(all), text);
}

// Offsets no text holds (negative, past the end, near INT_MAX) are answered as GTK's own
// view of the uncut text answers them, and a unit is always inside the text.
TEST_P(AccessibleText, AnyOffsetIsAnsweredSoundly)
{
    ShownBody shown(*GetParam());
    const int count = atk_text_get_character_count(shown.whole);
    const int offsets[] = {INT_MIN,   -2,    -1,        0,           5,
                           count - 1, count, count + 1, INT_MAX - 1, INT_MAX};
    for (const int start : offsets)
    {
        for (const int end : offsets)
        {
            g_autofree gchar *got = atk_text_get_text(shown.text, start, end);
            g_autofree gchar *wanted = atk_text_get_text(shown.whole, start, end);
            EXPECT_EQ(got == nullptr, wanted == nullptr) << start << " to " << end;
            if (got != nullptr && wanted != nullptr)
            {
                EXPECT_EQ(strlen(got), strlen(wanted)) << start << " to " << end;
                EXPECT_TRUE(strcmp(got, wanted) == 0) << start << " to " << end;
            }
        }
        EXPECT_EQ(atk_text_get_character_at_offset(shown.text, start),
                  atk_text_get_character_at_offset(shown.whole, start))
            << start;
        for (const AtkTextBoundary boundary :
             {ATK_TEXT_BOUNDARY_CHAR, ATK_TEXT_BOUNDARY_WORD_START, ATK_TEXT_BOUNDARY_LINE_START,
              ATK_TEXT_BOUNDARY_SENTENCE_END})
        {
            int unitStart = -7, unitEnd = -7;
            G_GNUC_BEGIN_IGNORE_DEPRECATIONS
            g_autofree gchar *unit =
                atk_text_get_text_at_offset(shown.text, start, boundary, &unitStart, &unitEnd);
            G_GNUC_END_IGNORE_DEPRECATIONS
            if (unit == nullptr) continue; // refused, as ATK refuses offsets below 0
            EXPECT_LE(0, unitStart) << start;
            EXPECT_LE(unitStart, unitEnd) << start;
            EXPECT_LE(unitEnd, count) << start;
        }
    }
    // A caret sent past the end stands at the end, as in GTK's view.
    atk_text_set_caret_offset(shown.text, INT_MAX);
    atk_text_set_caret_offset(shown.whole, INT_MAX);
    EXPECT_EQ(atk_text_get_caret_offset(shown.text), atk_text_get_caret_offset(shown.whole));
}

struct CaretEvents
{
    std::vector<int> moved;
    int selectionChanges = 0;
};

void OnCaretMoved(AtkText *, gint offset, gpointer data)
{
    static_cast<CaretEvents *>(data)->moved.push_back(offset);
}

void OnSelectionChanged(AtkText *, gpointer data)
{
    ++static_cast<CaretEvents *>(data)->selectionChanges;
}

// The caret set at the text's offsets through each cut is read back as set, is at the
// buffer's mapped offset, and each move is told once, with the text's offset.
TEST_P(AccessibleText, CaretOffsetsThroughCutsAreTheTexts)
{
    ShownBody shown(*GetParam());
    CaretEvents events;
    g_signal_connect(shown.text, "text-caret-moved", G_CALLBACK(OnCaretMoved), &events);
    for (const int cut : shown.Cuts())
        for (int offset = cut - 2; offset <= cut + 2; ++offset)
        {
            events.moved.clear();
            ASSERT_TRUE(atk_text_set_caret_offset(shown.text, offset));
            Drain();
            EXPECT_EQ(atk_text_get_caret_offset(shown.text), offset);
            EXPECT_EQ(shown.BufferCaret(), BufferOffsetOf(&shown.body, offset));
            EXPECT_EQ(events.moved, std::vector<int>{offset}) << "caret set at " << offset;
        }
    // Placed by the buffer inside a cut's characters, the caret reads as the character after
    // the cut, where the view shows it.
    const int cut = shown.Cuts()[1];
    GtkTextIter at;
    gtk_text_buffer_get_iter_at_offset(shown.Buffer(), &at,
                                       BufferOffsetOf(&shown.body, cut) - kCutCharacters + 1);
    gtk_text_buffer_place_cursor(shown.Buffer(), &at);
    EXPECT_EQ(atk_text_get_caret_offset(shown.text), cut);
    g_signal_handlers_disconnect_by_data(shown.text, &events);
}

// A selection across a cut is set, read and told in the text's offsets, and holds the
// text between them.
TEST_P(AccessibleText, SelectionAcrossACutIsTheTexts)
{
    const std::string &text = *GetParam();
    ShownBody shown(text);
    CaretEvents events;
    g_signal_connect(shown.text, "text-selection-changed", G_CALLBACK(OnSelectionChanged), &events);
    const int cut = shown.Cuts()[0];
    ASSERT_TRUE(atk_text_add_selection(shown.text, cut - 4, cut + 6));
    Drain();
    EXPECT_GE(events.selectionChanges, 1);
    EXPECT_EQ(atk_text_get_n_selections(shown.text), 1);
    int start = -1, end = -1;
    g_autofree gchar *selected = atk_text_get_selection(shown.text, 0, &start, &end);
    EXPECT_EQ(start, cut - 4);
    EXPECT_EQ(end, cut + 6);
    g_autofree gchar *between = atk_text_get_text(shown.text, start, end);
    EXPECT_EQ(std::string(between), Between(text, cut - 4, cut + 6));
    ASSERT_TRUE(atk_text_set_selection(shown.text, 0, cut + 1, cut - 1));
    g_autofree gchar *again = atk_text_get_selection(shown.text, 0, &start, &end);
    EXPECT_EQ(std::min(start, end), cut - 1);
    EXPECT_EQ(std::max(start, end), cut + 1);
    g_signal_handlers_disconnect_by_data(shown.text, &events);
}

// Around each cut, a character is drawn where GTK's view of the uncut text draws it (the
// cut itself is drawn nowhere), and the offset at its middle is its own.
TEST_P(AccessibleText, ExtentsAroundACutAreTheWholeTexts)
{
    ShownBody shown(*GetParam());
    for (const int cut : shown.Cuts())
        for (const int offset : {cut - 1, cut, cut + 1})
        {
            int x = 0, y = 0, width = 0, height = 0;
            atk_text_get_character_extents(shown.text, offset, &x, &y, &width, &height,
                                           ATK_XY_WINDOW);
            int wholeX = 0, wholeY = 0, wholeWidth = 0, wholeHeight = 0;
            atk_text_get_character_extents(shown.whole, offset, &wholeX, &wholeY, &wholeWidth,
                                           &wholeHeight, ATK_XY_WINDOW);
            EXPECT_EQ((std::vector<int>{x, y, width, height}),
                      (std::vector<int>{wholeX, wholeY, wholeWidth, wholeHeight}))
                << offset << " (cut at " << cut << ")";
            EXPECT_EQ(atk_text_get_offset_at_point(shown.text, x + width / 2, y + height / 2,
                                                   ATK_XY_WINDOW),
                      atk_text_get_offset_at_point(shown.whole, x + width / 2, y + height / 2,
                                                   ATK_XY_WINDOW))
                << offset << " (cut at " << cut << ")";
        }
}

// As text comes in, the object tells of insertions in the text's offsets: together they
// are the text's characters, without a cut's.
TEST_P(AccessibleText, InsertionsAreToldInTheTextsOffsets)
{
    const std::string &text = *GetParam();
    BoxBody body = {};
    StartBody(&body, text.c_str());
    GtkWidget *view = NewReadableTextView(&body);
    GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWidget *scrolled = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_widget_set_size_request(scrolled, 520, 300);
    gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(view), GTK_WRAP_WORD_CHAR);
    gtk_container_add(GTK_CONTAINER(scrolled), view);
    gtk_container_add(GTK_CONTAINER(window), scrolled);
    AtkObject *accessible = gtk_widget_get_accessible(view);
    struct Told
    {
        int next = 0; // where the next insertion must start
        bool inOrder = true;
    } told;
    told.next = atk_text_get_character_count(ATK_TEXT(accessible));
    g_signal_connect(accessible, "text-changed::insert",
                     G_CALLBACK(+[](AtkObject *, gint position, gint length, gpointer data) {
                         Told *seen = static_cast<Told *>(data);
                         seen->inOrder = seen->inOrder && position == seen->next && length > 0;
                         seen->next = position + length;
                     }),
                     &told);
    gtk_widget_show_all(window);
    for (int turns = 0; turns < 20000 && !gtk_widget_get_mapped(window); ++turns)
        g_main_context_iteration(nullptr, TRUE);
    Drain();
    CutWhereViewBreaks(&body, GTK_TEXT_VIEW(view));
    AppendRestLater(&body);
    for (int turns = 0; turns < 100000 && !BodyIsWhole(&body); ++turns)
        g_main_context_iteration(nullptr, TRUE);
    Drain();
    ASSERT_GE(body.cuts->len, 3u);
    EXPECT_TRUE(told.inOrder);
    EXPECT_EQ(told.next, static_cast<int>(g_utf8_strlen(text.c_str(), -1)));
    g_signal_handlers_disconnect_by_data(accessible, &told);
    gtk_widget_destroy(window);
    EndBody(&body);
}

std::string TextName(const testing::TestParamInfo<const std::string *> &info)
{
    return info.param == &kLatin ? "Latin" : "Hebrew";
}

INSTANTIATE_TEST_SUITE_P(Texts, AccessibleText, testing::Values(&kLatin, &kHebrew), TextName);

// A short text has no cut: the object reads the buffer as GTK's own does.
TEST(AccessibleShortText, ReadsAsGtksOwn)
{
    ShownBody shown("Backup finished.\nAll files copied.");
    EXPECT_EQ(shown.body.cuts->len, 0u);
    EXPECT_EQ(atk_text_get_character_count(shown.text), 34);
    g_autofree gchar *line = atk_text_get_text(shown.text, 17, 34);
    EXPECT_STREQ(line, "All files copied.");
    ASSERT_TRUE(atk_text_set_caret_offset(shown.text, 20));
    EXPECT_EQ(shown.BufferCaret(), 20);
}

// Once the box has ended (its body let go of its cuts), the view's object still answers,
// as GTK's own, with what the buffer holds.
TEST(AccessibleShortText, AnswersOnceTheBodyHasEnded)
{
    BoxBody body = {};
    StartBody(&body, "Done.");
    GtkWidget *view = g_object_ref_sink(NewReadableTextView(&body));
    AtkText *text = ATK_TEXT(gtk_widget_get_accessible(view));
    g_object_ref(text);
    EndBody(&body);
    EXPECT_EQ(atk_text_get_character_count(text), 5);
    g_autofree gchar *all = atk_text_get_text(text, 0, INT_MAX);
    EXPECT_STREQ(all, "Done.");
    EXPECT_GE(atk_text_get_caret_offset(text), 0);
    EXPECT_LE(atk_text_get_caret_offset(text), 5);
    gtk_widget_destroy(view);
    g_object_unref(view);
    g_object_unref(text);
}

// The window is a dialog named by its title and described by its message, as they are
// spoken; the icon is named.
struct Presented
{
    const char *name;
    std::string title, message;
};

class PresentedDialog : public testing::TestWithParam<Presented>
{
};

TEST_P(PresentedDialog, NamedAndDescribedAsSpoken)
{
    const Presented &box = GetParam();
    GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    PresentAsDialog(window, box.title.c_str(), box.message.c_str());
    AtkObject *accessible = gtk_widget_get_accessible(window);
    EXPECT_EQ(atk_object_get_role(accessible), ATK_ROLE_DIALOG);
    EXPECT_EQ(std::string(atk_object_get_name(accessible)), SpokenTitle(box.title.c_str()));
    EXPECT_EQ(std::string(atk_object_get_description(accessible)),
              SpokenMessage(box.message.c_str()));
    // Never named by its message, and a long title or message told by its leading part.
    EXPECT_STRNE(atk_object_get_name(accessible), box.message.c_str());
    EXPECT_LE(g_utf8_strlen(atk_object_get_name(accessible), -1),
              kSpokenChars + static_cast<glong>(strlen(kTitleGoesOn)) + 1);
    EXPECT_LE(g_utf8_strlen(atk_object_get_description(accessible), -1),
              kSpokenChars + static_cast<glong>(strlen(kMessageGoesOn)) + 1);
    gtk_widget_destroy(window);
}

std::string PresentedName(const testing::TestParamInfo<Presented> &info)
{
    return info.param.name;
}

const Presented kPresented[] = {
    {"Short", "Nightly backup", "Backup finished."},
    {"Untitled", "", "Backup finished."},
    {"LongTitle", Repeated("Nightly backup ", 10200), "Done."},
    {"LongMessage", "Log", Repeated("line of the log\n", 60000)},
    {"HebrewTitle", "גיבוי לילי", "הגיבוי הסתיים."},
};

INSTANTIATE_TEST_SUITE_P(Boxes, PresentedDialog, testing::ValuesIn(kPresented), PresentedName);

TEST(PresentedIcon, IsNamed)
{
    GtkWidget *icon = g_object_ref_sink(gtk_image_new());
    NameInformationIcon(icon);
    EXPECT_STREQ(atk_object_get_name(gtk_widget_get_accessible(icon)), "Information");
    NameInformationIcon(nullptr); // no icon: nothing to name
    g_object_unref(icon);
}
} // namespace

int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (!gtk_init_check(&argc, &argv)) return 77; // no display
    return RUN_ALL_TESTS();
}
