// The Linux box's sizing rules over measured numbers: a table of work areas, scales,
// fonts, texts and titles, each box checked to lie inside its work area.
#include "box_sizing.h"

#include "case_name.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
// `paragraphs` of `characters` characters `advance` wide each, in lines `lineHeight`
// tall: wrapped at any width, as prose about does; `unbreakable` wide at least.
struct Text
{
    int characters;
    int advance;
    int lineHeight;
    int unbreakable = 0;
    int paragraphs = 1;
};

Size Measure(const Text &text, int width)
{
    const int length = text.characters * text.advance;
    if (width < 0) return Size{length, text.paragraphs * text.lineHeight};
    const int room = std::max({1, width, text.unbreakable});
    return Size{std::min(length, room),
                text.paragraphs * ((length + room - 1) / room) * text.lineHeight};
}

struct Case
{
    const char *name;
    Size workArea; // logical pixels: the screen's, divided by GDK's scale
    Text text;
    int titleWidth;
    int titleRoom;
    bool wholeText;
    // what the plan must say; leastWidth -1: not checked
    bool scrollsDown;
    bool scrollsAcross;
    bool showsIcon;
    int border;
    int leastWidth;
    bool titleInBarFont = false; // the title measured in GTK's own title bar, bold
};

BoxMeasures MeasuresFor(const Case &c)
{
    BoxMeasures m = {};
    m.workArea = c.workArea;
    m.icon = Size{48, 48};
    m.button = Size{40, 34};
    m.border = 18;
    m.spacing = 12;
    m.leastButton = 88;
    m.scrollBar = 15;
    m.scrollBarLength = 46;
    m.lineHeight = c.text.lineHeight;
    m.titleWidth = c.titleWidth;
    m.titleRoom = c.titleRoom;
    m.titleInBarFont = c.titleInBarFont;
    m.titleBarRoom = -1;
    m.wholeText = c.wholeText;
    return m;
}

const Text kHello = {5, 8, 17};
const Text kParagraph = {1000, 7, 17};
const Text kLongParagraph = {4000, 7, 17};
const Text kManyLines = {8, 7, 17, 0, 120}; // 120 lines of 8 characters
const Text kLargeFont = {1000, 35, 75};     // a 64 px font
const Text kUnbreakable = {3000, 7, 17, 3000 * 7};
const Text kNoFonts = {1000, 0, 32767}; // as Pango measures without any font

const Case kCases[] = {
    {"ShortText", {1024, 768}, kHello, 60, -1, true, false, false, true, 18, 60 + 7 + 96},
    {"ParagraphWiderThanTall", {1024, 768}, kParagraph, 40, -1, true, false, false, true, 18, -1},
    {"ManyLinesScrollDown", {1024, 768}, kManyLines, 40, -1, true, true, false, true, 18, -1},
    {"NotWholeTextScrollsDown", {1024, 768}, kHello, 40, -1, false, true, false, true, 18, -1},
    {"UnbreakableLineScrollsAcross",
     {1024, 768},
     kUnbreakable,
     40,
     -1,
     true,
     false,
     true,
     true,
     18,
     -1},
    {"On320x240", {320, 240}, kLongParagraph, 40, -1, true, true, false, true, 18, -1},
    // 320x240 at scale 2 and 3: smaller borders, then no icon, before the text goes.
    {"On320x240AtScale2", {160, 120}, kLongParagraph, 40, -1, true, true, false, false, 6, -1},
    {"On320x240AtScale3", {106, 80}, kLongParagraph, 40, -1, true, true, false, false, 6, -1},
    {"Strip3000x200AtScale3", {1000, 66}, kLongParagraph, 40, -1, true, true, false, false, 0, -1},
    {"Strip200x3000AtScale2", {100, 1500}, kLongParagraph, 40, -1, true, true, false, true, 6, -1},
    {"Strip200x3000AtScale3", {66, 1000}, kLongParagraph, 40, -1, true, true, false, false, 6, -1},
    {"LargeFont", {1024, 768}, kLargeFont, 40, -1, true, true, false, true, 18, -1},
    {"NoFontsTallestText", {1024, 768}, kNoFonts, 40, -1, true, true, false, true, 18, -1},
    // The title: bold (an eighth wider) with room beside it, as measured or else 96 px.
    {"TitleWiderThanText", {1024, 768}, kHello, 500, -1, true, false, false, true, 18, 658},
    {"TitleRoomMeasured", {1024, 768}, kHello, 500, 40, true, false, false, true, 18, 602},
    {"LongTitleStopsAtThreeQuarters",
     {1024, 768},
     kHello,
     2000,
     -1,
     true,
     false,
     false,
     true,
     18,
     768},
    {"LongTitleOnAStrip", {66, 1000}, kHello, 2000, 40, true, false, false, false, 6, 49},
    // GTK's own title bar (Wayland): its width for the whole title, bold and with its
    // close button, is the box's least width, up to three quarters of the work area.
    {"OwnTitleBarWidth", {1024, 704}, kHello, 371, 0, true, false, false, true, 18, 371, true},
    {"OwnTitleBarWidthCapped",
     {800, 536},
     kHello,
     9000,
     0,
     true,
     false,
     false,
     true,
     18,
     600,
     true},
};

class PlanBoxTest : public testing::TestWithParam<Case>
{
};

TEST_P(PlanBoxTest, FitsTheWorkArea)
{
    const Case &c = GetParam();
    const BoxMeasures m = MeasuresFor(c);
    const BoxPlan plan = PlanBox(m, [&c](int width) { return Measure(c.text, width); });

    EXPECT_EQ(plan.text.scrollsDown, c.scrollsDown);
    EXPECT_EQ(plan.text.scrollsAcross, c.scrollsAcross);
    EXPECT_EQ(plan.showsIcon, c.showsIcon);
    EXPECT_EQ(plan.border, c.border);
    if (c.leastWidth >= 0)
    {
        EXPECT_EQ(plan.leastWidth, c.leastWidth);
    }

    // The box as GTK lays it out from the plan, inside the largest box, inside the
    // work area.
    const int icon = plan.showsIcon ? m.icon.width + plan.spacing : 0;
    const int textWidth = plan.text.width + 1 + (plan.text.scrollsDown ? m.scrollBar : 0);
    const int textHeight = plan.text.height + (plan.text.scrollsAcross ? m.scrollBar : 0);
    const int width = std::max(
        {2 * plan.border + icon + textWidth, 2 * plan.border + plan.buttonWidth, plan.leastWidth});
    const int height = 2 * plan.border + plan.spacing + m.button.height +
                       std::max(plan.showsIcon ? m.icon.height : 0, textHeight);
    EXPECT_LE(width, plan.largest.width);
    EXPECT_LE(height, plan.largest.height);
    EXPECT_LE(plan.largest.width, c.workArea.width);
    EXPECT_LE(plan.largest.height, c.workArea.height);
    EXPECT_GE(plan.buttonWidth, m.button.width);
    EXPECT_GE(plan.text.width, 1);
    EXPECT_GE(plan.text.height, 1);
    // A text that fits is shown whole; one that scrolls shows a line at least.
    const Size whole = Measure(c.text, plan.text.width);
    if (plan.text.scrollsDown)
    {
        EXPECT_GE(plan.text.height, std::min(c.text.lineHeight, 17));
    }
    else
    {
        EXPECT_GE(plan.text.height, whole.height);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, PlanBoxTest, testing::ValuesIn(kCases), CaseName());

// GTK's own title bar is measured (Wayland): the box with the bar above it stays inside
// the work area, on each screen size with the panels' reserve taken off, OK in sight and
// the text scrolling.
TEST(PlanBox, OwnTitleBarInsideTheWorkArea)
{
    const Size areas[] = {{800, 536}, {1024, 704}, {1280, 656}, {1366, 704}};
    for (const Size area : areas)
        for (const int bar : {37, 60})
        {
            Case c = kCases[2]; // 120 lines
            c.workArea = area;
            BoxMeasures m = MeasuresFor(c);
            m.titleBarRoom = bar;
            const BoxPlan plan = PlanBox(m, [&c](int width) { return Measure(c.text, width); });
            const int height = 2 * plan.border + plan.spacing + m.button.height + plan.text.height;
            EXPECT_TRUE(plan.text.scrollsDown) << area.width << "x" << area.height;
            EXPECT_EQ(plan.largest.height, area.height - bar) << area.width << "x" << area.height;
            EXPECT_LE(height + bar, area.height) << area.width << "x" << area.height;
        }
}

// A long paragraph wraps wider than tall, as it does today on a 1024x768 screen.
TEST(PlanBox, ParagraphWrapsWiderThanTall)
{
    const Case &c = kCases[1];
    const BoxPlan plan =
        PlanBox(MeasuresFor(c), [&c](int width) { return Measure(c.text, width); });
    EXPECT_GT(plan.text.width, plan.text.height);
    EXPECT_GE(plan.text.width, 1024 / 3);
}

// The rest of a text, not laid out, from its surveyed lines: each at least a line, at
// most kTallestText, however many lines and however tall (GDK_DPI_SCALE=1000).
TEST(HeightOfLines, SaturatesLikeTheSurveyedWidths)
{
    const int widths[] = {0, 16 * 100, 16 * 250, 0x3FFFFFFF};
    EXPECT_EQ(HeightOfLines(widths, 3, 16, 0, 100, 10), (1 + 1 + 3) * 10);
    EXPECT_EQ(HeightOfLines(widths, 3, 16, 0, 0, 10), 3 * 10); // not wrapped
    EXPECT_EQ(HeightOfLines(nullptr, 0, 16, 7, 100, 10), 70);
    EXPECT_EQ(HeightOfLines(nullptr, 0, 16, 2000000, 100, 20000), kTallestText);
    EXPECT_EQ(HeightOfLines(widths, 4, 1, 0, 1, 17), kTallestText);
    const int wide[] = {0x3FFFFFFF, 0x3FFFFFFF, 0x3FFFFFFF};
    EXPECT_EQ(HeightOfLines(wide, 3, 1, 0, 1, 1), kTallestText);
}
// A box is centred on its area one way, and never starts before the area's start however
// large it was measured (Pango without any font measures a box millions of pixels tall):
// centred from such a size, it started far above the screen, or, past X's 16-bit
// coordinates, anywhere.
TEST(CentredStart, CentresInsideTheArea)
{
    struct
    {
        int start, area, size, expected;
    } const cases[] = {
        {0, 768, 38, 365},       {0, 1024, 769, 127},    {100, 600, 200, 300},
        {0, 768, 768, 0},        {0, 768, 769, 0},       {24, 720, 1822315, 24},
        {0, 768, 0x7FFFFFFF, 0}, {0, 768, -263611, 384}, {-1024, 1024, 24, -524},
        {0, 0, 50, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CentredStart(c.start, c.area, c.size), c.expected)
            << c.start << " " << c.area << " " << c.size;
}
} // namespace
