// The box's sizing rules over measured numbers: the text is measured at widths
// growing until a wrapped paragraph is wider than tall, then everything is bounded by
// the work area.
#include "box_sizing.h"

#include <algorithm>

// The box takes at most this share of the work area's width, and its text at most this
// share of its height.
static const int kLargestShareNumerator = 3, kLargestShareDenominator = 4;
static const int kTitleBarRoom = 48;    // what a window manager's frame may add above the box
static const int kMinimumWidth = 240;   // of a wrapped text, where the work area has room
static const int kWrapStepShare = 16;   // wrapping widths grow by this share of the work area
static const int kFirstWrapShare = 3;   // from this share of the work area's width
static const int kCloseButtonRoom = 48; // beside the title, on either side of it, when not known
static const int kBoldWidening = 8;     // a bold title is about an eighth wider
static const int kSmallBorder = 6;      // border and spacing on a very small work area
static const int kLeastTextHeight = 16; // the text area is at least about a line tall
static const int kLeastTextWidth = 32;  // and this wide, where there is room

static int LargestShareOf(int size)
{
    return size * kLargestShareNumerator / kLargestShareDenominator;
}

// The box's parts around the text, for one choice of border, spacing and icon.
struct Chrome
{
    int border;
    int spacing;
    bool icon;
    int width;  // beside the text: borders, and the icon with its spacing
    int height; // above and below it: borders, and the button with its spacing
};

static Chrome ChromeOf(const BoxMeasures &m, int border, int spacing, bool icon)
{
    const int iconWidth = icon ? m.icon.width + spacing : 0;
    return Chrome{border, spacing, icon, 2 * border + iconWidth,
                  2 * border + spacing + m.button.height};
}

// The largest the box may be: the work area, less the window manager's title bar
// where that leaves the box at least half of the work area's height.
static Size LargestBox(const BoxMeasures &m)
{
    const int titleBar = m.titleBarRoom < 0 ? kTitleBarRoom : m.titleBarRoom;
    const int below = m.workArea.height - titleBar;
    return Size{std::max(1, m.workArea.width),
                std::max(1, below * 2 >= m.workArea.height ? below : m.workArea.height)};
}

static bool Fits(const BoxMeasures &m, const Chrome &c, Size largest)
{
    const int textWidth = std::min(kLeastTextWidth, m.lineHeight * 2);
    const int rowHeight =
        std::max(c.icon ? m.icon.height : 0, std::min(kLeastTextHeight, m.lineHeight));
    return c.width + textWidth <= largest.width && 2 * c.border + m.button.width <= largest.width &&
           c.height + rowHeight <= largest.height;
}

// The measured chrome where it fits; else smaller borders, then no icon.
static Chrome ChooseChrome(const BoxMeasures &m, Size largest)
{
    const bool hasIcon = m.icon.width > 0;
    const int small = std::min(kSmallBorder, m.border),
              smallSpacing = std::min(kSmallBorder, m.spacing);
    const Chrome choices[] = {
        ChromeOf(m, m.border, m.spacing, hasIcon), ChromeOf(m, small, smallSpacing, hasIcon),
        ChromeOf(m, small, smallSpacing, false), ChromeOf(m, 0, smallSpacing / 2, false)};
    for (const Chrome &choice : choices)
        if (Fits(m, choice, largest)) return choice;
    return choices[3];
}

// The text's size when it may be at most widest wide: wrapped, from a third of the work
// area wider in steps, until it is at most half as tall as it is wide, or as wide as
// it may be. Lines that cannot wrap may still be wider.
static Size MeasureWithin(const TextMeasure &measure, int widest, int workAreaWidth)
{
    Size area = measure(-1);
    if (area.width <= widest) return area;
    // A text taller than wide even at the widest gets the widest (narrower, it is only
    // taller): one measurement instead of one a step, for a long text.
    const Size atWidest = measure(widest);
    if (atWidest.height * 2 > widest)
        return Size{std::max(atWidest.width, widest), atWidest.height};
    const int step = std::max(1, workAreaWidth / kWrapStepShare);
    for (int width = std::min(widest, workAreaWidth / kFirstWrapShare);;
         width = std::min(widest, width + step))
    {
        area = measure(width);
        area.width = std::max(area.width, width);
        if (area.height * 2 <= width || width == widest) return area;
    }
}

static TextArea FitText(const BoxMeasures &m, const TextMeasure &measure, const Chrome &c,
                        Size largest)
{
    // A wrapped text is at least kMinimumWidth wide where the work area has room.
    const int room = largest.width - c.width;
    const int widest =
        std::max(1, std::min(room, std::max(LargestShareOf(m.workArea.width) - c.width,
                                            std::min(kMinimumWidth, room - m.scrollBar))));
    const int tallest =
        std::max(1, std::min(LargestShareOf(m.workArea.height), largest.height - c.height));

    // A text that is not all measured scrolls: its scroll bar's room is known at once.
    // Otherwise it is measured again for that room only when it turns out to scroll.
    const int widestBesideBar = std::max(1, widest - m.scrollBar);
    Size area = MeasureWithin(measure, m.wholeText ? widest : widestBesideBar, m.workArea.width);
    const bool scrollsDown = !m.wholeText || area.height > tallest;
    if (m.wholeText && scrollsDown && area.width > widestBesideBar)
        area = MeasureWithin(measure, widestBesideBar, m.workArea.width);

    const int widestText = scrollsDown ? widestBesideBar : widest;
    const bool scrollsAcross = area.width > widestText;
    const int tallestText = scrollsAcross ? std::max(1, tallest - m.scrollBar) : tallest;
    TextArea text = {std::max(1, std::min(area.width, widestText)),
                     std::max(1, std::min(area.height, tallestText)),
                     scrollsDown || area.height > tallestText, scrollsAcross};
    // A text that scrolls shows at least a line, and has room for its scroll bar, where
    // it may be that tall.
    if (text.scrollsDown)
        text.height =
            std::max(text.height, std::min(std::max(m.lineHeight, m.scrollBarLength), tallestText));
    return text;
}

// The box's least width for its title: the title in the title bar's (bold) font, with
// the room the window manager needs beside it, up to the widest box the work area
// allows.
int WidthForTitle(const BoxMeasures &m, Size largest)
{
    const int beside = m.titleRoom < 0 ? 2 * kCloseButtonRoom : m.titleRoom;
    const int bold = m.titleInBarFont ? 0 : m.titleWidth / kBoldWidening;
    const int width = m.titleWidth + bold + beside;
    return std::min({width, LargestShareOf(m.workArea.width), largest.width});
}

BoxPlan PlanBox(const BoxMeasures &m, const TextMeasure &measure)
{
    const Size largest = LargestBox(m);
    const Chrome c = ChooseChrome(m, largest);
    TextArea text = FitText(m, measure, c, largest);
    const int buttonWidth =
        std::max(m.button.width, std::min(m.leastButton, largest.width - 2 * c.border));
    return BoxPlan{text,   c.border, c.spacing, c.icon, buttonWidth, WidthForTitle(m, largest),
                   largest};
}

int CentredStart(int start, int area, int size)
{
    return start + std::max(0, (area - std::max(0, std::min(size, area))) / 2);
}

int HeightOfLines(const int *widths, int count, int scale, int lines, int width, int lineHeight)
{
    long long wrapped = widths == nullptr ? lines : 0;
    for (int i = 0; widths != nullptr && i < count && wrapped < kTallestText; ++i)
        wrapped += width <= 0 ? 1 : std::max(1LL, (widths[i] / scale + width - 1LL) / width);
    return static_cast<int>(std::min<long long>(kTallestText, wrapped * std::max(0, lineHeight)));
}
