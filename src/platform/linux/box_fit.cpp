// Fitting the text to the work area: Pango measures it the way the text view will lay
// it out, at widths growing until a wrapped paragraph is wider than tall.
//
// Only the leading kMeasuredBytes are measured: laying out all of a megabyte in one
// paragraph takes the better part of a second.
#include "box_fit.h"

#include "box_wrap.h"

static const int kMeasuredBytes = 16 * 1024;
// The box takes at most this share of the work area's width, and its text at most this
// share of its height.
static const int kLargestShareNumerator = 3, kLargestShareDenominator = 4;
static const int kTitleBarRoom = 48;  // what a window manager's frame may add above the box
static const int kMinimumWidth = 240; // of a wrapped text, where the work area has room
static const int kWrapStepShare = 16; // wrapping widths grow by this share of the work area
static const int kFirstWrapShare = 3; // from this share of the work area's width
// A title bar's font may be bold and larger than the window's: IceWM's is a fifth larger.
static const int kTitleFontWidening = 3; // so a title is counted a third wider

int LeadingLength(const char *text)
{
    int length = 0;
    while (length < kMeasuredBytes && text[length] != '\0')
        ++length;
    if (text[length] != '\0')
        while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
            --length;
    return length;
}

static int LargestShareOf(int size)
{
    return size * kLargestShareNumerator / kLargestShareDenominator;
}

// The measured text: the paragraphs that wrap at words in one layout, and the lengths
// of those that wrap at characters, in pixels, unwrapped (a character wrap fills every
// line but the last, so their heights follow from their lengths).
struct Measured
{
    PangoLayout *words; // null when there are none
    GArray *runs;       // of int: the unwrapped width of each paragraph wrapping at characters
    int lineHeight;     // of those
};

static PangoLayout *NewLayout(GtkWidget *view, const std::string &text)
{
    PangoLayout *layout = gtk_widget_create_pango_layout(view, nullptr);
    // The font the view draws its text in, from its style as it is now, in the window
    // (the view itself learns of a new style only later).
    PangoFontDescription *font = nullptr;
    gtk_style_context_get(gtk_widget_get_style_context(view), gtk_widget_get_state_flags(view),
                          GTK_STYLE_PROPERTY_FONT, &font, nullptr);
    pango_layout_set_font_description(layout, font);
    pango_font_description_free(font);
    pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    return layout;
}

static Measured MeasureParts(GtkWidget *view, const char *text, int length)
{
    const MeasuredParts parts = SplitForMeasuring(text, length);
    Measured measured = {nullptr, g_array_new(FALSE, FALSE, sizeof(int)), 0};
    if (!parts.wrapAtWords.empty()) measured.words = NewLayout(view, parts.wrapAtWords);
    if (parts.wrapAtCharacters.empty()) return measured;

    g_autoptr(PangoLayout) runs = NewLayout(view, parts.wrapAtCharacters);
    PangoLayoutIter *line = pango_layout_get_iter(runs);
    do
    {
        PangoRectangle extent;
        pango_layout_iter_get_line_extents(line, nullptr, &extent);
        pango_extents_to_pixels(&extent, nullptr);
        measured.lineHeight = MAX(measured.lineHeight, extent.height);
        g_array_append_val(measured.runs, extent.width);
    } while (pango_layout_iter_next_line(line));
    pango_layout_iter_free(line);
    return measured;
}

static void FreeMeasured(Measured *measured)
{
    g_clear_object(&measured->words);
    g_array_unref(measured->runs);
}

// Pixel size of the text wrapped at width, or unwrapped for width -1. A character wrap
// is counted with a line height to spare on every line, for the character that did
// not fit.
static GdkRectangle Measure(const Measured &measured, int width)
{
    GdkRectangle size = {0, 0, 0, 0};
    if (measured.words != nullptr)
    {
        pango_layout_set_width(measured.words, width < 0 ? -1 : width * PANGO_SCALE);
        pango_layout_get_pixel_size(measured.words, &size.width, &size.height);
    }
    const int room = MAX(1, width - measured.lineHeight);
    for (guint i = 0; i < measured.runs->len; ++i)
    {
        const int run = g_array_index(measured.runs, int, i);
        const int lines = width < 0 ? 1 : MAX(1, (run + room - 1) / room);
        size.width = MAX(size.width, width < 0 ? run : MIN(run, width));
        size.height += lines * measured.lineHeight;
    }
    return size;
}

// The text's size when it may be at most widest wide: wrapped, from a third of the work
// area wider in steps, until it is at most half as tall as it is wide, or as wide as
// it may be. Lines that cannot wrap may still be wider.
static GdkRectangle MeasureWithin(const Measured &measured, int widest, int workAreaWidth)
{
    GdkRectangle area = Measure(measured, -1);
    if (area.width <= widest) return area;
    const int step = MAX(1, workAreaWidth / kWrapStepShare);
    for (int width = MIN(widest, workAreaWidth / kFirstWrapShare);;
         width = MIN(widest, width + step))
    {
        area = Measure(measured, width);
        area.width = MAX(area.width, width);
        if (area.height * 2 <= width || width == widest) return area;
    }
}

TextArea FitTextArea(GtkWidget *view, const char *text, int length, bool whole,
                     GdkRectangle workArea, BoxChrome chrome)
{
    // A wrapped text is at least kMinimumWidth wide where the work area has room.
    const int widest =
        MAX(1, MAX(LargestShareOf(workArea.width) - chrome.width,
                   MIN(kMinimumWidth, workArea.width - chrome.width - chrome.scrollBar)));
    const int tallest = MAX(
        1, MIN(LargestShareOf(workArea.height), workArea.height - chrome.height - kTitleBarRoom));

    // A text that is not all measured scrolls: its scroll bar's room is known at once.
    // Otherwise it is measured again for that room only when it turns out to scroll.
    const int widestBesideBar = MAX(1, widest - chrome.scrollBar);
    Measured measured = MeasureParts(view, text, length);
    GdkRectangle area = MeasureWithin(measured, whole ? widest : widestBesideBar, workArea.width);
    const bool scrollsDown = !whole || area.height > tallest;
    if (whole && scrollsDown && area.width > widestBesideBar)
        area = MeasureWithin(measured, widestBesideBar, workArea.width);
    FreeMeasured(&measured);

    const int widestText = scrollsDown ? widestBesideBar : widest;
    const bool scrollsAcross = area.width > widestText;
    const int tallestText = scrollsAcross ? MAX(1, tallest - chrome.scrollBar) : tallest;
    return TextArea{MAX(1, MIN(area.width, widestText)), MAX(1, MIN(area.height, tallestText)),
                    scrollsDown || area.height > tallestText, scrollsAcross};
}

int WidestBox(GdkRectangle workArea)
{
    return LargestShareOf(workArea.width);
}

int WidthForTitle(GtkWidget *window, const char *title, GdkRectangle workArea, int titleRoom)
{
    // In the window's own font: loading the bold one only to measure would cost more
    // than the rest of the measuring.
    g_autoptr(PangoLayout) layout = gtk_widget_create_pango_layout(window, title);
    int width = 0;
    pango_layout_get_pixel_size(layout, &width, nullptr);
    width += width / kTitleFontWidening;
    return MIN(width + 2 * titleRoom, WidestBox(workArea));
}
