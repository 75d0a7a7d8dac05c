// The Linux box's copy text: the layout a Windows message box puts on the clipboard.
#include "box_copy.h"

#include "case_name.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
struct Case
{
    const char *name;
    const char *title;
    const char *text;
    std::string copy;
};

const std::string kRule = std::string(27, '-') + "\n";

const Case kCases[] = {
    {"TitleTextButton", " Disk monitor", "Disk C: 90% full,\nplease clean up",
     kRule + " Disk monitor\n" + kRule + "Disk C: 90% full,\nplease clean up\n" + kRule + "OK\n" +
         kRule},
    {"EmptyTitleKeepsItsLine", "", "Hello",
     kRule + "\n" + kRule + "Hello\n" + kRule + "OK\n" + kRule},
    {"EmptyText", "T", "", kRule + "T\n" + kRule + "\n" + kRule + "OK\n" + kRule},
    {"MarkupAndAmpersandsVerbatim", "Menu & <i>more</i>", "Fish & <b>chips</b>",
     kRule + "Menu & <i>more</i>\n" + kRule + "Fish & <b>chips</b>\n" + kRule + "OK\n" + kRule},
    {"TrailingLineFeedAndTabsKept", "t\t", "a\tb\n",
     kRule + "t\t\n" + kRule + "a\tb\n\n" + kRule + "OK\n" + kRule},
    // The usage text's lines end in bare carriage returns; a CR LF pair is one break.
    {"CarriageReturnsBecomeLineFeeds", "T", "Syntax\r\r\tBound\r\nend\r",
     kRule + "T\n" + kRule + "Syntax\n\n\tBound\nend\n\n" + kRule + "OK\n" + kRule},
};

class FormatBoxCopyTest : public testing::TestWithParam<Case>
{
};

TEST_P(FormatBoxCopyTest, LaysOutTheBox)
{
    const Case &c = GetParam();
    EXPECT_EQ(FormatBoxCopy(c.title, c.text, "OK"), c.copy);
}

INSTANTIATE_TEST_SUITE_P(Cases, FormatBoxCopyTest, testing::ValuesIn(kCases), CaseName());

} // namespace
