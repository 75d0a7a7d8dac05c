// Which paragraphs of the Linux box's text wrap at characters, and how the text is
// set apart for measuring.
#include "box_wrap.h"

#include "case_name.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
const std::string kRun(kLongestWordBytes + 1, 'x'); // too long to wrap at words
const std::string kWord(kLongestWordBytes, 'x');    // just short enough

struct Case
{
    const char *name;
    std::string text;
    int offset;
    Paragraph paragraph;
};

const Case kCases[] = {
    {"OnlyParagraph", "one two", 3, {0, 7, false}},
    {"FirstOfTwoHoldsItsLineFeed", "one\ntwo", 0, {0, 4, false}},
    {"SecondOfTwo", "one\ntwo", 5, {4, 7, false}},
    {"AtItsLineFeed", "one\ntwo", 3, {0, 4, false}},
    {"CarriageReturnEnds", "one\rtwo", 4, {4, 7, false}},
    {"CrLfIsOneBreak", "one\r\ntwo", 4, {0, 5, false}},
    {"AfterCrLf", "one\r\ntwo", 5, {5, 8, false}},
    {"EmptyLine", "a\n\nb", 2, {2, 3, false}},
    {"AtTheEnd", "a\nb", 3, {2, 3, false}},
    {"LongRun", "a " + kRun + " b", 0, {0, static_cast<int>(kRun.size()) + 4, true}},
    {"LongestWordWrapsAtWords",
     "a " + kWord + " b",
     1,
     {0, static_cast<int>(kWord.size()) + 4, false}},
    {"BlanksAndTabsBreakRuns",
     kWord + " " + kWord + "\t" + kWord,
     0,
     {0, static_cast<int>(3 * kWord.size() + 2), false}},
    {"RunInTheNextParagraphOnly", "a\n" + kRun, 0, {0, 2, false}},
    {"RunFoundFromItsMiddle", "a\n" + kRun, 300, {2, static_cast<int>(kRun.size()) + 2, true}},
};

class ParagraphAtTest : public testing::TestWithParam<Case>
{
};

TEST_P(ParagraphAtTest, FindsTheParagraph)
{
    const Case &c = GetParam();
    const Paragraph found = ParagraphAt(c.text.c_str(), c.offset);
    EXPECT_EQ(found.start, c.paragraph.start);
    EXPECT_EQ(found.end, c.paragraph.end);
    EXPECT_EQ(found.wrapsAtCharacters, c.paragraph.wrapsAtCharacters);
}

INSTANTIATE_TEST_SUITE_P(Cases, ParagraphAtTest, testing::ValuesIn(kCases), CaseName());

TEST(SplitForMeasuring, SetsRunsApartInOrder)
{
    const std::string text = "one\n" + kRun + "\ntwo\r\n" + kRun + "x\nthree";
    const MeasuredParts parts = SplitForMeasuring(text.c_str(), static_cast<int>(text.size()));
    EXPECT_EQ(parts.wrapAtWords, "one\ntwo\r\nthree");
    EXPECT_EQ(parts.wrapAtCharacters, kRun + "\n" + kRun + "x\n");
}

TEST(SplitForMeasuring, StopsAtTheLengthButJudgesTheWholeParagraph)
{
    const std::string text = "one\n" + kRun;
    const MeasuredParts parts = SplitForMeasuring(text.c_str(), 10);
    EXPECT_EQ(parts.wrapAtWords, "one\n");
    EXPECT_EQ(parts.wrapAtCharacters, "xxxxxx");
}
} // namespace
