// The box's sizing rules, as a pure function of measured numbers: how wide and tall
// the text area is, whether it scrolls, and the box's least width for its title, all
// bounded by the work area. Measuring (GTK, Pango) is box_fit.h's.
#pragma once

#include <functional>

// A size in the box's own (logical) pixels.
struct Size
{
    int width;
    int height;
};

// What the box is sized from, all in logical pixels.
struct BoxMeasures
{
    Size workArea;       // of the monitor the box opens on
    Size icon;           // the information icon; 0 by 0 without one
    Size button;         // the OK button's request
    int border;          // around the icon, the text and the button
    int spacing;         // between icon and text, and above the button
    int leastButton;     // the button's least width, where the work area has room
    int scrollBar;       // a scroll bar's width with the spacing before it
    int scrollBarLength; // the least length of a scroll bar
    int lineHeight;      // of the text's font: a scrolled text shows at least a line
    int titleWidth;      // the title in the window's font, or in the title bar's own
    bool titleInBarFont; // titleWidth is measured in the title bar's own font and weight
    int titleRoom;       // what the window manager draws beside the title; < 0: not known
    int titleBarRoom;    // what it draws above the box (GTK's own title bar's height, on
                         // Wayland); < 0: not known
    bool wholeText;      // the measured text is all of the text
};

// The measured text's size when it may be at most width wide (wrapped there), or
// unwrapped for width -1. Lines that cannot wrap may be wider than width.
using TextMeasure = std::function<Size(int width)>;

// The text area's size, and whether its text scrolls in it, down or across.
struct TextArea
{
    int width;
    int height;
    bool scrollsDown;
    bool scrollsAcross;
};

// How the box is laid out.
struct BoxPlan
{
    TextArea text;
    int border;      // as measured, or less on a work area too small for it
    int spacing;     // likewise
    bool showsIcon;  // the icon is left out where it leaves no room for the text
    int buttonWidth; // at least
    int leastWidth;  // of the box inside its border, for its title
    Size largest;    // the box may never be larger than this, whatever its text asks
};

// Lines wrap at words (or inside a word wider than the box) so that a long paragraph
// gives a box wider than tall; text taller than about three quarters of the work area
// gets the height it may have and scrolls down; lines that cannot wrap scroll across;
// a text not wholly measured scrolls down from the start. The whole box, with the
// window manager's title bar, stays inside the work area: on a very small one the
// borders shrink and the icon goes before the text gets less than a line.
BoxPlan PlanBox(const BoxMeasures &measures, const TextMeasure &measure);

// The plan's leastWidth alone, for a box whose title room is measured once its plan is
// applied: the title in the title bar's font with the room beside it, up to the widest
// box the work area allows, and no wider than largest.
int WidthForTitle(const BoxMeasures &measures, Size largest);

// Where a box of size goes so that it is centred on an area of area's size starting at
// start, one way: never before the area's start, however large the box (a box measured
// larger than the area, as Pango without any font measures one, starts at its edge, and
// a coordinate is never far enough outside to wrap around X's 16-bit ones).
int CentredStart(int start, int area, int size);

// The height of a text not laid out, from its count lines' widths in 1/scale pixels
// (null: lines lines, each one line), each at least a line, wrapped at width (not
// wrapped where width is 0 or less), lineHeight each: at most kTallestText, as the
// lines' surveyed widths stop growing where no screen is that wide.
constexpr int kTallestText = 0x3FFFFFFF;
int HeightOfLines(const int *widths, int count, int scale, int lines, int width, int lineHeight);
