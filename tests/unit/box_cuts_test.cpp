// A long paragraph in the box's view, cut into pieces, against GTK's own view of the same
// text uncut, side by side in windows of the same width on a display: the same lines,
// each starting at the same place (alignment and base direction), the same caret after
// every caret and selection key from around each cut, and the same units over AT-SPI
// (characters, words, sentences, lines) at every offset around each cut; and any offset
// a client may send answered soundly.
#include "box_access.h"
#include "box_body.h"
#include "settled_views.h"

#include <gtest/gtest.h>

#include <climits>
#include <initializer_list>
#include <string>
#include <vector>

namespace
{
const int kWidth = 520, kHeight = 300;

GtkWidget *InWindow(GtkWidget *view)
{
    GtkTextView *text = GTK_TEXT_VIEW(view);
    gtk_text_view_set_editable(text, FALSE);
    gtk_text_view_set_cursor_visible(text, TRUE);
    gtk_text_view_set_wrap_mode(text, GTK_WRAP_WORD_CHAR);
    GtkWidget *scrolled = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scrolled), GTK_POLICY_NEVER,
                                   GTK_POLICY_ALWAYS);
    gtk_widget_set_size_request(scrolled, kWidth, kHeight);
    gtk_container_add(GTK_CONTAINER(scrolled), view);
    GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
    gtk_container_add(GTK_CONTAINER(window), scrolled);
    gtk_widget_show_all(window);
    return window;
}

void Settle(GtkWidget *window)
{
    for (int turns = 0; turns < 20000 && !gtk_widget_get_mapped(window); ++turns)
        g_main_context_iteration(nullptr, TRUE);
    ASSERT_TRUE(gtk_widget_get_mapped(window));
    while (g_main_context_iteration(nullptr, FALSE))
    {
    }
}

// The box's view of text (cut) and GTK's (uncut), both shown.
struct Views
{
    BoxBody body = {};
    GtkWidget *cutView = nullptr, *wholeView = nullptr;
    GtkWidget *cutWindow = nullptr, *wholeWindow = nullptr;

    explicit Views(const std::string &text)
    {
        StartBody(&body, text.c_str());
        cutView = NewReadableTextView(&body);
        cutWindow = InWindow(cutView);
        GtkTextBuffer *whole = gtk_text_buffer_new(nullptr);
        gtk_text_buffer_set_text(whole, text.c_str(), static_cast<gint>(text.size()));
        wholeView = gtk_text_view_new_with_buffer(whole);
        g_object_unref(whole);
        wholeWindow = InWindow(wholeView);
        Settle(cutWindow);
        Settle(wholeWindow);
        SettleWidths({cutWindow, wholeWindow});
        CutWhereViewBreaks(&body, GTK_TEXT_VIEW(cutView));
        AppendRestLater(&body);
        for (int turns = 0; turns < 100000 && !BodyIsWhole(&body); ++turns)
            g_main_context_iteration(nullptr, TRUE);
        // Until each view has the width it asks for, and the cuts are placed again for it
        // where that width is another than the one they were placed for: within a bound.
        SettleWidths({cutWindow, wholeWindow});
        const gint64 end = g_get_monotonic_time() + 10 * G_TIME_SPAN_SECOND;
        const guint wake = g_timeout_add(20, Wake, nullptr);
        while (body.recutting != 0 && g_get_monotonic_time() < end)
            g_main_context_iteration(nullptr, TRUE);
        g_source_remove(wake);
        SettleWidths({cutWindow, wholeWindow});
    }
    ~Views()
    {
        gtk_widget_destroy(cutWindow);
        gtk_widget_destroy(wholeWindow);
        EndBody(&body);
    }
    GtkTextBuffer *Buffer(bool cut) const
    {
        return gtk_text_view_get_buffer(GTK_TEXT_VIEW(cut ? cutView : wholeView));
    }
    // A buffer offset as the text's.
    int Text(bool cut, int offset) const { return cut ? TextOffsetOf(&body, offset) : offset; }
    int Buffered(bool cut, int character) const
    {
        return cut ? BufferOffsetOf(&body, character) : character;
    }
    std::vector<int> Cuts() const
    {
        std::vector<int> cuts;
        for (guint i = 0; i < body.cuts->len; ++i)
            cuts.push_back(g_array_index(body.cuts, BodyCut, i).character);
        return cuts;
    }
};

// Each display line's start, as the text's offset, and where its first character is drawn.
struct Line
{
    int start;
    int x;
    bool operator==(const Line &other) const { return start == other.start && x == other.x; }
};

std::vector<Line> LinesOf(const Views &views, bool cut)
{
    GtkTextView *view = GTK_TEXT_VIEW(cut ? views.cutView : views.wholeView);
    GtkTextIter at;
    gtk_text_buffer_get_start_iter(views.Buffer(cut), &at);
    std::vector<Line> lines;
    do
    {
        GtkTextIter visible = at;
        // The first character drawn on the line (a cut's characters are not).
        const int character = views.Text(cut, gtk_text_iter_get_offset(&at));
        gtk_text_buffer_get_iter_at_offset(views.Buffer(cut), &visible,
                                           views.Buffered(cut, character));
        GdkRectangle place;
        gtk_text_view_get_iter_location(view, &visible, &place);
        lines.push_back(Line{character, place.x});
    } while (gtk_text_view_forward_display_line(view, &at));
    return lines;
}

std::string Show(const std::vector<Line> &lines, size_t from, size_t to)
{
    std::string shown;
    for (size_t i = from; i < to && i < lines.size(); ++i)
        shown += std::to_string(lines[i].start) + "@" + std::to_string(lines[i].x) + " ";
    return shown;
}

// `count` women joined by zero-width joiners: one cluster, which no line breaks.
std::string EmojiChain(int count)
{
    std::string chain;
    for (int i = 0; i < count; ++i)
        chain += i == 0 ? "\U0001F469" : "\u200D\U0001F469";
    return chain;
}

struct Script
{
    const char *name;
    std::string text;
    bool rightToLeft = false; // a right-to-left paragraph
};

// Paragraphs long enough for several cuts past the part that goes in before the box opens.
const size_t kLong = 40 * 1024;
const Script kScripts[] = {
    {"Latin", Repeated("Lorem ipsum dolor sit amet, consectetur adipiscing elit. ", kLong)},
    {"Japanese", Repeated("日本語の文章は空白なしで続きます。文章を読む。", kLong)},
    {"Arabic", Repeated("مرحبا بالعالم هذا نص عربي ", kLong), true},
    {"Hebrew", Repeated("שלום עולם טקסט ", kLong), true},
    {"LatinThenHebrew", "Start " + Repeated("שלום עולם טקסט ", kLong)},
    // Words of the other direction inside a paragraph, on the lines around each cut.
    {"LatinWithHebrewWords", Repeated("Lorem ipsum שלום עולם dolor sit amet ", kLong)},
    {"ArabicWithLatinWords", Repeated("مرحبا بالعالم hello world هذا نص عربي ", kLong), true},
    {"Thai", Repeated("สวัสดีชาวโลกภาษาไทยไม่มีช่องว่างระหว่างคำ ดีกิน", kLong)},
    {"Lao", Repeated("ສະບາຍດີຊາວໂລກພາສາລາວບໍ່ມີຍະຫວ່າງ", kLong)},
    {"Khmer", Repeated("សួស្តីពិភពលោកភាសាខ្មែរគ្មានចន្លោះ", kLong)},
    {"Myanmar", Repeated("မင်္ဂလာပါကမ္ဘာမြန်မာဘာသာစကား", kLong)},
    // A cluster longer than the others by far: a chain of 80 emoji (557 bytes) that
    // starts a second paragraph.
    {"LatinWithEmojiChain",
     Repeated("Lorem ipsum dolor sit amet, consectetur adipiscing elit. ", kLong / 2) + "\n" +
         EmojiChain(80) + Repeated(" Lorem ipsum dolor sit amet.", kLong / 2)},
};

class CutsTest : public testing::TestWithParam<Script>
{
};

std::string ScriptName(const testing::TestParamInfo<Script> &script)
{
    return script.param.name;
}

// Both views given another width once shown (as a box planned again for another monitor
// or scale is), and all that follows from it done.
void GiveWidth(const Views &views, int width)
{
    for (GtkWidget *view : {views.cutView, views.wholeView})
    {
        // As the box lays its text out again: the view may then ask for less than its
        // widest line at the old width (GTK 3's text view asks for that).
        gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(gtk_widget_get_parent(view)),
                                       GTK_POLICY_EXTERNAL, GTK_POLICY_ALWAYS);
        gtk_widget_set_size_request(gtk_widget_get_parent(view), width, kHeight);
        GtkWindow *window = GTK_WINDOW(gtk_widget_get_toplevel(view));
        gtk_window_set_resizable(window, TRUE);
        gtk_window_resize(window, 1, 1); // as small as it may be: the width asked for
    }
    const int before = gtk_widget_get_allocated_width(views.cutView);
    // Turns of the main loop at least every 10 ms, for at most 10 s.
    const guint tick = g_timeout_add(
        10, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
    const gint64 end = g_get_monotonic_time() + 10 * G_USEC_PER_SEC;
    while (g_get_monotonic_time() < end &&
           (gtk_widget_get_allocated_width(views.cutView) == before ||
            gtk_widget_get_allocated_width(views.wholeView) !=
                gtk_widget_get_allocated_width(views.cutView)))
        g_main_context_iteration(nullptr, TRUE);
    g_source_remove(tick);
    ASSERT_NE(gtk_widget_get_allocated_width(views.cutView), before);
    ASSERT_EQ(gtk_widget_get_allocated_width(views.cutView),
              gtk_widget_get_allocated_width(views.wholeView));
    while (g_main_context_iteration(nullptr, FALSE))
    {
    }
    for (GtkWidget *view : {views.cutView, views.wholeView})
        gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(gtk_widget_get_parent(view)),
                                       GTK_POLICY_NEVER, GTK_POLICY_ALWAYS);
    SettleWidths({views.cutWindow, views.wholeWindow});
}

void CountTold(AtkObject *, gint, gint, gpointer told)
{
    ++*static_cast<int *>(told);
}

// The view's lines are the whole paragraph's: the same starts, each drawn at the same x
// (so aligned alike, in the paragraph's own direction).
TEST_P(CutsTest, ShowTheWholeParagraphsLines)
{
    Views views(GetParam().text);
    ASSERT_GE(views.body.cuts->len, 3u);
    const std::vector<Line> cut = LinesOf(views, true), whole = LinesOf(views, false);
    ASSERT_GT(whole.size(), 20u);
    size_t differs = 0;
    while (differs < cut.size() && differs < whole.size() && cut[differs] == whole[differs])
        ++differs;
    EXPECT_TRUE(differs == cut.size() && differs == whole.size())
        << "line " << differs << ": cut " << Show(cut, differs ? differs - 1 : 0, differs + 3)
        << " whole " << Show(whole, differs ? differs - 1 : 0, differs + 3);
}

// Given another width after it was shown, narrower or wider, the view's lines are still
// the whole paragraph's at that width; the caret and selection stay at the text's offsets,
// and the accessible object tells no change of the text, which has none.
TEST_P(CutsTest, ShowTheWholeParagraphsLinesAtANewWidth)
{
    Views views(GetParam().text);
    ASSERT_GE(views.body.cuts->len, 3u);
    if (gtk_widget_get_allocated_width(views.cutView) > kWidth + 130)
        GTEST_SKIP() << "a cluster no line breaks holds the views wider than the widths given";
    const int caret = views.Cuts()[1] + 3, bound = views.Cuts()[2] - 5;
    GtkTextIter insert, selection;
    gtk_text_buffer_get_iter_at_offset(views.Buffer(true), &insert, views.Buffered(true, caret));
    gtk_text_buffer_get_iter_at_offset(views.Buffer(true), &selection, views.Buffered(true, bound));
    gtk_text_buffer_select_range(views.Buffer(true), &insert, &selection);
    int told = 0;
    AtkObject *accessible = gtk_widget_get_accessible(views.cutView);
    g_signal_connect(accessible, "text-changed", G_CALLBACK(CountTold), &told);
    g_signal_connect(accessible, "text-caret-moved", G_CALLBACK(CountTold), &told);
    for (const int width : {kWidth - 170, kWidth + 130})
    {
        GiveWidth(views, width);
        std::vector<Line> cut = LinesOf(views, true), whole = LinesOf(views, false);
        // Right-to-left paragraphs from the views' right edges.
        if (GetParam().rightToLeft)
            for (auto [lines, view] : {std::pair{&cut, views.cutView}, {&whole, views.wholeView}})
                for (Line &line : *lines)
                    line.x = gtk_widget_get_allocated_width(view) - line.x;
        size_t differs = 0;
        while (differs < cut.size() && differs < whole.size() && cut[differs] == whole[differs])
            ++differs;
        EXPECT_TRUE(differs == cut.size() && differs == whole.size())
            << "at " << width << ", line " << differs << ": cut "
            << Show(cut, differs ? differs - 1 : 0, differs + 3) << " whole "
            << Show(whole, differs ? differs - 1 : 0, differs + 3);
        gtk_text_buffer_get_iter_at_mark(views.Buffer(true), &insert,
                                         gtk_text_buffer_get_insert(views.Buffer(true)));
        gtk_text_buffer_get_iter_at_mark(views.Buffer(true), &selection,
                                         gtk_text_buffer_get_selection_bound(views.Buffer(true)));
        EXPECT_EQ(views.Text(true, gtk_text_iter_get_offset(&insert)), caret) << width;
        EXPECT_EQ(views.Text(true, gtk_text_iter_get_offset(&selection)), bound) << width;
        EXPECT_EQ(told, 0) << width;
    }
    g_signal_handlers_disconnect_by_data(accessible, &told);
}

struct Move
{
    GtkMovementStep step;
    int count;
    const char *name;
};

const Move kMoves[] = {
    {GTK_MOVEMENT_VISUAL_POSITIONS, 1, "Right"},
    {GTK_MOVEMENT_VISUAL_POSITIONS, -1, "Left"},
    {GTK_MOVEMENT_LOGICAL_POSITIONS, 1, "next character"},
    {GTK_MOVEMENT_LOGICAL_POSITIONS, -1, "previous character"},
    {GTK_MOVEMENT_WORDS, 1, "Ctrl+Right"},
    {GTK_MOVEMENT_WORDS, -1, "Ctrl+Left"},
    {GTK_MOVEMENT_DISPLAY_LINES, 1, "Down"},
    {GTK_MOVEMENT_DISPLAY_LINES, -1, "Up"},
    {GTK_MOVEMENT_DISPLAY_LINE_ENDS, 1, "End"},
    {GTK_MOVEMENT_DISPLAY_LINE_ENDS, -1, "Home"},
    {GTK_MOVEMENT_PARAGRAPHS, 1, "Ctrl+Down"},
    {GTK_MOVEMENT_PARAGRAPHS, -1, "Ctrl+Up"},
};

// The caret and selection bound, as the text's offsets, after a move from `from`.
std::pair<int, int> Moved(const Views &views, bool cut, int from, const Move &move, bool extend)
{
    GtkTextBuffer *buffer = views.Buffer(cut);
    GtkWidget *view = cut ? views.cutView : views.wholeView;
    GtkTextIter at;
    gtk_text_buffer_get_iter_at_offset(buffer, &at, views.Buffered(cut, from));
    gtk_text_buffer_place_cursor(buffer, &at);
    g_signal_emit_by_name(view, "move-cursor", move.step, move.count, extend);
    GtkTextIter insert, bound;
    gtk_text_buffer_get_iter_at_mark(buffer, &insert, gtk_text_buffer_get_insert(buffer));
    gtk_text_buffer_get_iter_at_mark(buffer, &bound, gtk_text_buffer_get_selection_bound(buffer));
    return {views.Text(cut, gtk_text_iter_get_offset(&insert)),
            views.Text(cut, gtk_text_iter_get_offset(&bound))};
}

// Offsets around a cut: on either side of it, and along the line it ends.
std::vector<int> Around(int cut, int count)
{
    std::vector<int> offsets;
    for (int offset = cut - 4; offset <= cut + 4; ++offset)
        if (offset >= 0 && offset <= count) offsets.push_back(offset);
    if (cut - 12 >= 0) offsets.push_back(cut - 12);
    if (cut + 12 <= count) offsets.push_back(cut + 12);
    return offsets;
}

// Every caret and selection key from around each cut leaves the caret (and, with Shift,
// the selection) where GTK's view of the uncut text leaves it.
TEST_P(CutsTest, KeysMoveAsInTheWholeText)
{
    Views views(GetParam().text);
    const int count = gtk_text_buffer_get_char_count(views.Buffer(false));
    int checked = 0;
    for (const int cut : views.Cuts())
        for (const int from : Around(cut, count))
            for (const Move &move : kMoves)
                for (const bool extend : {false, true})
                {
                    const auto whole = Moved(views, false, from, move, extend);
                    const auto cutOnes = Moved(views, true, from, move, extend);
                    EXPECT_EQ(cutOnes, whole) << move.name << (extend ? " with Shift" : "")
                                              << " from " << from << " (cut at " << cut << ")";
                    ++checked;
                }
    EXPECT_GT(checked, 0);
}

const AtkTextBoundary kBoundaries[] = {
    ATK_TEXT_BOUNDARY_CHAR,           ATK_TEXT_BOUNDARY_WORD_START,   ATK_TEXT_BOUNDARY_WORD_END,
    ATK_TEXT_BOUNDARY_SENTENCE_START, ATK_TEXT_BOUNDARY_SENTENCE_END, ATK_TEXT_BOUNDARY_LINE_START,
    ATK_TEXT_BOUNDARY_LINE_END,
};

struct Unit
{
    std::string text;
    int start, end;
    bool operator==(const Unit &other) const
    {
        return text == other.text && start == other.start && end == other.end;
    }
};

std::ostream &operator<<(std::ostream &out, const Unit &unit)
{
    return out << "[" << unit.start << ", " << unit.end << ") '" << unit.text << "'";
}

Unit UnitOf(AtkText *text, int side, int offset, AtkTextBoundary boundary)
{
    int start = -7, end = -7;
    // What Orca asks for (the newer call falls back to these).
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gchar *found = side == 0 ? atk_text_get_text_at_offset(text, offset, boundary, &start, &end)
                   : side > 0
                       ? atk_text_get_text_after_offset(text, offset, boundary, &start, &end)
                       : atk_text_get_text_before_offset(text, offset, boundary, &start, &end);
    G_GNUC_END_IGNORE_DEPRECATIONS
    Unit unit = {found != nullptr ? found : "(null)", start, end};
    g_free(found);
    return unit;
}

// Over AT-SPI, the units at, after and before every offset around each cut are GTK's for
// the uncut text.
TEST_P(CutsTest, UnitsAreTheWholeTexts)
{
    Views views(GetParam().text);
    AtkText *cut = ATK_TEXT(gtk_widget_get_accessible(views.cutView));
    AtkText *whole = ATK_TEXT(gtk_widget_get_accessible(views.wholeView));
    const int count = atk_text_get_character_count(whole);
    ASSERT_EQ(atk_text_get_character_count(cut), count);
    for (const int at : views.Cuts())
        for (const int offset : Around(at, count))
            for (const AtkTextBoundary boundary : kBoundaries)
                for (const int side : {0, 1, -1})
                    EXPECT_EQ(UnitOf(cut, side, offset, boundary),
                              UnitOf(whole, side, offset, boundary))
                        << "boundary " << boundary << " side " << side << " offset " << offset
                        << " (cut at " << at << ")";
}

// Any offset a client sends is answered as GTK's view of the uncut text answers it:
// negative, past the end, and near INT_MAX.
TEST_P(CutsTest, AnyOffsetIsSound)
{
    Views views(GetParam().text);
    AtkText *cut = ATK_TEXT(gtk_widget_get_accessible(views.cutView));
    AtkText *whole = ATK_TEXT(gtk_widget_get_accessible(views.wholeView));
    const int count = atk_text_get_character_count(whole);
    const int offsets[] = {INT_MIN, -2, -1, 0, count - 1, count, count + 1, INT_MAX - 2, INT_MAX};
    for (const int start : offsets)
    {
        for (const int end : offsets)
        {
            g_autofree gchar *cutText = atk_text_get_text(cut, start, end);
            g_autofree gchar *wholeText = atk_text_get_text(whole, start, end);
            EXPECT_STREQ(cutText, wholeText) << start << " to " << end;
        }
        EXPECT_EQ(atk_text_get_character_at_offset(cut, start),
                  atk_text_get_character_at_offset(whole, start))
            << start;
        for (const AtkTextBoundary boundary : kBoundaries)
            for (const int side : {0, 1, -1})
            {
                const Unit cutUnit = UnitOf(cut, side, start, boundary);
                if (cutUnit.text == "(null)") continue; // refused, as ATK refuses offsets below 0
                EXPECT_GE(cutUnit.start, 0) << start;
                EXPECT_LE(cutUnit.end, count) << start;
                EXPECT_LE(cutUnit.start, cutUnit.end) << start;
            }
    }
}

// A screen reader's copy across a cut puts the text on the clipboard, without the cut.
TEST_P(CutsTest, CopiesTheTextAcrossACut)
{
    Views views(GetParam().text);
    AtkText *whole = ATK_TEXT(gtk_widget_get_accessible(views.wholeView));
    GtkClipboard *clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    for (const int cut : views.Cuts())
    {
        atk_editable_text_copy_text(ATK_EDITABLE_TEXT(gtk_widget_get_accessible(views.cutView)),
                                    cut - 5, cut + 5);
        g_autofree gchar *copied = gtk_clipboard_wait_for_text(clipboard);
        g_autofree gchar *wanted = atk_text_get_text(whole, cut - 5, cut + 5);
        EXPECT_STREQ(copied, wanted) << "around the cut at " << cut;
    }
}

INSTANTIATE_TEST_SUITE_P(Scripts, CutsTest, testing::ValuesIn(kScripts), ScriptName);
} // namespace

int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (!gtk_init_check(&argc, &argv)) return 77; // no display
    return RUN_ALL_TESTS();
}
