// Measuring the box for its sizing rules: the widgets around the text as GTK asks for
// them, and the text as Pango lays it out in the view's font.
#include "box_fit.h"

#include "box_pieces.h"
#include "box_title_room.h"

#include <string>

// A piece of the rest is measured up to this many bytes: wider than any box at any
// font size a box is read at, so its width at any wrapping width comes out the same.
static const int kMeasuredPieceBytes = 1024;

// Paragraphs that wrap at characters, as the widths of their clusters (in Pango units)
// in one unwrapped layout, those a line cannot break between taken as one: wrapped at
// any width, a line holds the clusters that fit, as
// Pango fills it (laying out a long run wrapped at characters, Pango would shape what
// is left of it again at every line).
struct Runs
{
    GArray *clusters; // of int, the paragraphs' one after the other; null without runs
    GArray *ends;     // of int: where each paragraph's clusters end
    int lineHeight;
};

// The measured text: the paragraphs of its measured part that wrap at words, in a layout
// as the view wraps them, and those that wrap at characters; the rest's widest pieces
// likewise, for their widths only; and the rest's lines, for its height.
struct Measured
{
    PangoLayout *words; // null when there are none
    Runs characters;
    PangoLayout *widestWords;
    Runs widestCharacters;
    const RestSurvey *rest; // null when the whole text is measured
    int lineHeight;
    int extraHeight; // of an empty last line
};

static PangoLayout *NewLayout(GtkWidget *view, const char *text, int length, PangoWrapMode wrap)
{
    PangoLayout *layout = gtk_widget_create_pango_layout(view, nullptr);
    // The font the view draws its text in, from its style as it is now, in the window
    // (the view itself learns of a new style only later).
    PangoFontDescription *font = nullptr;
    gtk_style_context_get(gtk_widget_get_style_context(view), gtk_widget_get_state_flags(view),
                          GTK_STYLE_PROPERTY_FONT, &font, nullptr);
    pango_layout_set_font_description(layout, font);
    pango_font_description_free(font);
    pango_layout_set_text(layout, text, length);
    pango_layout_set_wrap(layout, wrap);
    return layout;
}

// Widths are surveyed in sixteenths of a pixel: fine enough to tell lines apart (a
// line's width stops growing far beyond any screen, so an int holds it).
static const int kSurveyScale = 16;

// The view font's widths for the rest's survey: each printable ASCII character's
// advance, and for the others the Latin letters' average.
static CharacterWidths WidthsOf(GtkWidget *view)
{
    std::string ascii;
    for (char c = ' '; c <= '~'; ++c)
        ascii += c;
    g_autoptr(PangoLayout) layout =
        NewLayout(view, ascii.data(), static_cast<int>(ascii.size()), PANGO_WRAP_WORD_CHAR);
    CharacterWidths widths = {};
    for (int c = ' '; c <= '~'; ++c)
    {
        PangoRectangle at;
        pango_layout_index_to_pos(layout, c - ' ', &at);
        widths.ascii[c] = MAX(1, at.width * kSurveyScale / PANGO_SCALE);
    }
    // As wide as the Latin letters on average (asking the font for its metrics would
    // load fonts for a sample text of the language).
    int letters = 0;
    for (int c = 'a'; c <= 'z'; ++c)
        letters += widths.ascii[c] + widths.ascii[c - 'a' + 'A'];
    widths.other = MAX(1, letters / 52);
    return widths;
}

// A part without its last line break: measured apart, it would end in an empty line
// that the view, laying out the parts as one text, does not have.
// (An empty paragraph alone stays a line: a layout of no text is a line tall.)
static PangoLayout *NewPartLayout(GtkWidget *view, const std::string &part, PangoWrapMode wrap)
{
    if (part.empty()) return nullptr;
    int length = static_cast<int>(part.size());
    if (part[static_cast<size_t>(length) - 1] == '\n') --length;
    if (length > 0 && part[static_cast<size_t>(length) - 1] == '\r') --length;
    return NewLayout(view, part.data(), length, wrap);
}

// A cluster Pango shapes, by the byte where it starts.
struct ShapedCluster
{
    int index;
    int width;
};

static gint ByIndex(gconstpointer a, gconstpointer b)
{
    return static_cast<const ShapedCluster *>(a)->index -
           static_cast<const ShapedCluster *>(b)->index;
}

// A line's shaped clusters, in the order of the text, as the widths of the units a line
// wrapped at characters may break between: Pango shapes each emoji of a chain joined by
// zero-width joiners (one grapheme cluster) apart, but breaks a line only where its log
// attributes say a character break is.
static void AddLineUnits(Runs *runs, GArray *shaped, const char *text, const PangoLogAttr *attrs,
                         int attrCount, int *byte, int *character)
{
    g_array_sort(shaped, ByIndex);
    for (guint i = 0; i < shaped->len; ++i)
    {
        const ShapedCluster &cluster = g_array_index(shaped, ShapedCluster, i);
        if (cluster.index > *byte)
        {
            *character +=
                static_cast<int>(g_utf8_pointer_to_offset(text + *byte, text + cluster.index));
            *byte = cluster.index;
        }
        const bool breaks = i == 0 || *character >= attrCount || attrs[*character].is_char_break;
        if (breaks)
            g_array_append_val(runs->clusters, cluster.width);
        else if (runs->clusters->len > 0)
            g_array_index(runs->clusters, int, runs->clusters->len - 1) += cluster.width;
    }
    g_array_set_size(shaped, 0);
}

static Runs RunsOf(GtkWidget *view, const std::string &part)
{
    Runs runs = {nullptr, nullptr, 0};
    g_autoptr(PangoLayout) layout = NewPartLayout(view, part, PANGO_WRAP_CHAR);
    if (layout == nullptr) return runs;
    runs.clusters = g_array_new(FALSE, FALSE, sizeof(int));
    runs.ends = g_array_new(FALSE, FALSE, sizeof(int));
    const char *text = pango_layout_get_text(layout);
    int attrCount = 0;
    const PangoLogAttr *attrs = pango_layout_get_log_attrs_readonly(layout, &attrCount);
    GArray *shaped = g_array_new(FALSE, FALSE, sizeof(ShapedCluster));
    int byte = 0, character = 0;
    PangoLayoutIter *cluster = pango_layout_get_iter(layout);
    PangoLayoutLine *line = nullptr;
    bool first = true;
    do
    {
        if (pango_layout_iter_get_line_readonly(cluster) != line)
        {
            line = pango_layout_iter_get_line_readonly(cluster);
            AddLineUnits(&runs, shaped, text, attrs, attrCount, &byte, &character);
            const int end = static_cast<int>(runs.clusters->len);
            if (!first) g_array_append_val(runs.ends, end); // the previous paragraph's
            first = false;
            PangoRectangle extent;
            pango_layout_iter_get_line_extents(cluster, nullptr, &extent);
            runs.lineHeight = MAX(runs.lineHeight, PANGO_PIXELS_CEIL(extent.height));
        }
        PangoRectangle extent;
        pango_layout_iter_get_cluster_extents(cluster, nullptr, &extent);
        const ShapedCluster shapedCluster = {pango_layout_iter_get_index(cluster), extent.width};
        g_array_append_val(shaped, shapedCluster);
    } while (pango_layout_iter_next_cluster(cluster));
    pango_layout_iter_free(cluster);
    AddLineUnits(&runs, shaped, text, attrs, attrCount, &byte, &character);
    g_array_unref(shaped);
    const int end = static_cast<int>(runs.clusters->len);
    g_array_append_val(runs.ends, end);
    return runs;
}

// The runs wrapped at width (-1: unwrapped), each line filled with the clusters that fit
// (a cluster wider than the line alone on its line).
static Size RunsAt(const Runs &runs, int width)
{
    const int room = width < 0 ? G_MAXINT : width * PANGO_SCALE;
    int widest = 0, lines = 0;
    if (runs.clusters == nullptr) return Size{0, 0};
    guint at = 0;
    for (guint paragraph = 0; paragraph < runs.ends->len; ++paragraph)
    {
        int filled = 0;
        ++lines;
        for (const guint end = static_cast<guint>(g_array_index(runs.ends, int, paragraph));
             at < end; ++at)
        {
            const int cluster = g_array_index(runs.clusters, int, at);
            if (filled > 0 && filled > room - cluster)
            {
                widest = MAX(widest, filled);
                ++lines;
                filled = 0;
            }
            filled += cluster;
        }
        widest = MAX(widest, filled);
    }
    return Size{PANGO_PIXELS_CEIL(widest), lines * runs.lineHeight};
}

static Measured MeasureParts(GtkWidget *view, const char *text, int measured, int length,
                             const RestSurvey *rest)
{
    const MeasuredParts parts = SplitForMeasuring(text, measured);
    MeasuredParts widest;
    if (rest != nullptr)
        for (int i = 0; i < rest->widestCount; ++i)
        {
            const int start = rest->widest[i];
            const int end = MIN(length, start + kMeasuredPieceBytes);
            const int cut =
                end < length
                    ? static_cast<int>(g_utf8_find_prev_char(text + start, text + end + 1) - text)
                    : end;
            AddPieceForMeasuring(&widest, text, cut, start);
        }
    Measured found = {NewPartLayout(view, parts.wrapAtWords, PANGO_WRAP_WORD_CHAR),
                      RunsOf(view, parts.wrapAtCharacters),
                      NewPartLayout(view, widest.wrapAtWords, PANGO_WRAP_WORD_CHAR),
                      RunsOf(view, widest.wrapAtCharacters),
                      rest,
                      0,
                      0};
    g_autoptr(PangoLayout) line = NewLayout(view, "X", 1, PANGO_WRAP_WORD_CHAR);
    pango_layout_get_pixel_size(line, nullptr, &found.lineHeight);
    // A text ending in a line break ends in an empty line in the view.
    const char last = measured > 0 ? text[measured - 1] : 'x';
    const bool emptyLast = measured == length && (last == '\n' || last == '\r');
    found.extraHeight = (emptyLast ? found.lineHeight : 0);
    return found;
}

static void FreeMeasured(Measured *measured)
{
    g_clear_object(&measured->words);
    g_clear_object(&measured->widestWords);
    for (Runs *runs : {&measured->characters, &measured->widestCharacters})
    {
        g_clear_pointer(&runs->clusters, g_array_unref);
        g_clear_pointer(&runs->ends, g_array_unref);
    }
}

static Size SizeOf(PangoLayout *layout, int width)
{
    Size size = {0, 0};
    if (layout == nullptr) return size;
    pango_layout_set_width(layout, width < 0 ? -1 : width * PANGO_SCALE);
    pango_layout_get_pixel_size(layout, &size.width, &size.height);
    return size;
}

// The rest's height at width, from its lines' surveyed widths: each at least a line.
static int RestHeight(const Measured &measured, int width)
{
    const RestSurvey &rest = *measured.rest;
    const int *widths = rest.widths.empty() ? nullptr : rest.widths.data();
    const int count = static_cast<int>(rest.widths.size());
    return HeightOfLines(widths, count, kSurveyScale, rest.lines, width, measured.lineHeight);
}

// Pixel size of the text wrapped at width, or unwrapped for width -1, as the view lays
// it out: the measured part's layouts one under the other, as wide as the widest of
// them and of the rest's widest pieces, as tall as they are and the rest's lines.
static Size MeasureAt(const Measured &measured, int width)
{
    Size size = SizeOf(measured.words, width);
    const Size runs = RunsAt(measured.characters, width);
    size.width = MAX(size.width, runs.width);
    size.height += runs.height;
    size.width = MAX(size.width, SizeOf(measured.widestWords, width).width);
    size.width = MAX(size.width, RunsAt(measured.widestCharacters, width).width);
    if (measured.rest != nullptr) size.height += RestHeight(measured, width);
    size.height += measured.extraHeight;
    return size;
}

static int LineHeightOf(GtkWidget *view)
{
    g_autoptr(PangoLayout) line = NewLayout(view, "X", 1, PANGO_WRAP_WORD_CHAR);
    int height = 0;
    pango_layout_get_pixel_size(line, nullptr, &height);
    return height;
}

// Of the title's shown part only: a title longer than a title bar can show would
// overflow Pango's widths.
static int TitleWidth(GtkWidget *window, const char *title)
{
    g_autoptr(PangoLayout) layout = gtk_widget_create_pango_layout(window, nullptr);
    pango_layout_set_text(layout, title, static_cast<int>(ShownTitleEnd(title) - title));
    int width = 0;
    pango_layout_get_pixel_size(layout, &width, nullptr);
    return width;
}

BoxMeasures MeasureBox(const BoxWidgets &widgets, const char *title, GdkRectangle workArea,
                       int border, int spacing, int leastButton)
{
    GtkRequisition icon = {0, 0}, button;
    if (widgets.icon != nullptr) gtk_widget_get_preferred_size(widgets.icon, nullptr, &icon);
    gtk_widget_get_preferred_size(widgets.button, nullptr, &button);
    // A scroll bar with the theme's spacing before it, and a pixel more for the border
    // themes give the bar once it is placed.
    int scrollBar = 0, barSpacing = 0, barLength = 0;
    GtkWidget *bar = gtk_scrolled_window_get_vscrollbar(widgets.scrolled);
    gtk_widget_get_preferred_width(bar, nullptr, &scrollBar);
    gtk_widget_get_preferred_height(bar, &barLength, nullptr);
    gtk_widget_style_get(GTK_WIDGET(widgets.scrolled), "scrollbar-spacing", &barSpacing, nullptr);

    BoxMeasures measures = {};
    measures.workArea = Size{workArea.width, workArea.height};
    measures.icon = Size{icon.width, icon.height};
    measures.button = Size{button.width, button.height};
    measures.border = border;
    measures.spacing = spacing;
    measures.leastButton = leastButton;
    measures.scrollBar = scrollBar + barSpacing + 1;
    measures.scrollBarLength = barLength;
    measures.lineHeight = LineHeightOf(widgets.view);
    measures.titleWidth = TitleWidth(widgets.window, title);
    measures.titleInBarFont = false;
    measures.titleRoom = -1;
    measures.titleBarRoom = -1;
    measures.wholeText = true;
    return measures;
}

struct BoxText
{
    RestSurvey rest; // of the text past the measured part
    Measured found;  // found.rest points at rest where there is a rest
};

BoxText *MeasureText(GtkWidget *view, const char *text, int measured, int length)
{
    BoxText *measuredText = new BoxText{};
    RestSurvey *rest = measured < length ? &measuredText->rest : nullptr;
    if (rest != nullptr) *rest = SurveyRest(text, measured, length, WidthsOf(view));
    measuredText->found = MeasureParts(view, text, measured, length, rest);
    return measuredText;
}

BoxPlan PlanText(const BoxText *text, BoxMeasures *measures)
{
    const Measured &found = text->found;
    // A rest of more lines than are surveyed, or taller than the work area even as wide
    // as that, scrolls down, whatever else the text holds: it is measured once, beside
    // the scroll bar.
    measures->wholeText = found.rest == nullptr || (!text->rest.widths.empty() &&
                                                    RestHeight(found, measures->workArea.width) <=
                                                        measures->workArea.height);
    return PlanBox(*measures, [&found](int width) { return MeasureAt(found, width); });
}

void FreeText(BoxText *text)
{
    if (text == nullptr) return;
    FreeMeasured(&text->found);
    delete text;
}
