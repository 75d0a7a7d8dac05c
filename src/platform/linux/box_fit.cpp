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
static const int kTitleBarRoom = 48;    // what a window manager's frame may add above the box
static const int kMinimumWidth = 240;   // of a wrapped text, where the work area has room
static const int kWrapStepShare = 16;   // wrapping widths grow by this share of the work area
static const int kFirstWrapShare = 3;   // from this share of the work area's width
static const int kCloseButtonRoom = 48; // beside the title, on either side of it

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

// Pixel size of the layout wrapped at width, or unwrapped for width -1.
static GdkRectangle Measure(PangoLayout *layout, int width)
{
    pango_layout_set_width(layout, width < 0 ? -1 : width * PANGO_SCALE);
    GdkRectangle size = {0, 0, 0, 0};
    pango_layout_get_pixel_size(layout, &size.width, &size.height);
    return size;
}

// The text's size when it may be at most widest wide: wrapped, from a third of the work
// area wider in steps, until it is at most half as tall as it is wide, or as wide as
// it may be. Lines that cannot wrap may still be wider.
static GdkRectangle MeasureWithin(PangoLayout *layout, int widest, int workAreaWidth)
{
    GdkRectangle area = Measure(layout, -1);
    if (area.width <= widest) return area;
    const int step = MAX(1, workAreaWidth / kWrapStepShare);
    for (int width = MIN(widest, workAreaWidth / kFirstWrapShare);;
         width = MIN(widest, width + step))
    {
        area = Measure(layout, width);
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

    const std::string measured = TextForMeasuring(text, length);
    g_autoptr(PangoLayout) layout = gtk_widget_create_pango_layout(view, nullptr);
    pango_layout_set_text(layout, measured.data(), static_cast<int>(measured.size()));
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);

    GdkRectangle area = MeasureWithin(layout, widest, workArea.width);
    const bool scrollsDown = !whole || area.height > tallest;
    if (scrollsDown && area.width + chrome.scrollBar > widest)
        area = MeasureWithin(layout, MAX(1, widest - chrome.scrollBar), workArea.width);
    const int widestText = scrollsDown ? MAX(1, widest - chrome.scrollBar) : widest;
    const bool scrollsAcross = area.width > widestText;
    const int tallestText = scrollsAcross ? MAX(1, tallest - chrome.scrollBar) : tallest;
    return TextArea{MAX(1, MIN(area.width, widestText)), MAX(1, MIN(area.height, tallestText)),
                    scrollsDown || area.height > tallestText, scrollsAcross};
}

int WidthForTitle(GtkWidget *window, const char *title, GdkRectangle workArea)
{
    g_autoptr(PangoLayout) layout = gtk_widget_create_pango_layout(window, title);
    g_autoptr(PangoAttrList) bold = pango_attr_list_new();
    pango_attr_list_insert(bold, pango_attr_weight_new(PANGO_WEIGHT_BOLD));
    pango_layout_set_attributes(layout, bold);
    int width = 0;
    pango_layout_get_pixel_size(layout, &width, nullptr);
    return MIN(width + 2 * kCloseButtonRoom, LargestShareOf(workArea.width));
}
