// What the Linux box tells screen readers of its message and title: the whole of each, or for a
// long one its leading part, cut where a sentence or word may end, and a pointer on.
#include "box_access.h"

#include "case_name.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
struct Case
{
    const char *name;
    std::string message;
    std::string spoken;
};

std::string Lines(int count)
{
    std::string text;
    for (int number = 1; number <= count; ++number)
        text += (number > 1 ? "\n" : "") + std::string("line ") + std::to_string(number);
    return text;
}

const std::string kGoesOn = std::string("\n") + kMessageGoesOn;
const std::string kFull = std::string(kSpokenMessageChars, 'x');
// "line 234" ends at character 1,997; line 235 runs past the limit.
const std::string kLinesToTheLimit = Lines(234);

std::string Repeated(const std::string &part, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += part;
    return text;
}

const Case kCases[] = {
    {"ShortWhole", "Backup finished", "Backup finished"},
    {"EmptyWhole", "", ""},
    {"LinesKept", "a\nb\r\nc\rd\te", "a\nb\r\nc\rd\te"},
    {"AtTheLimitWhole", kFull, kFull},
    {"LongCutAfterTheLastWholeLine", Lines(2000), kLinesToTheLimit + kGoesOn},
    {"OneLongParagraphCutAtABlank", std::string(1990, 'x') + " words that go on and on",
     std::string(1990, 'x') + " words" + kGoesOn},
    {"BlankLeadingPartOnlySaysItGoesOn", std::string(kSpokenMessageChars + 1, '\t'),
     kMessageGoesOn},
    {"NoBreakCutAtTheLimit", kFull + "y", kFull + kGoesOn},
    // Counted in characters: 2,000 two-byte ones are spoken whole, one more is cut.
    {"CharactersNotBytes", Repeated("\xC3\xA9", kSpokenMessageChars),
     Repeated("\xC3\xA9", kSpokenMessageChars)},
    {"CutAtAWholeCharacter", Repeated("\xC3\xA9", kSpokenMessageChars + 1),
     Repeated("\xC3\xA9", kSpokenMessageChars) + kGoesOn},
};

class SpokenMessageTest : public testing::TestWithParam<Case>
{
};

TEST_P(SpokenMessageTest, SpeaksWholeOrLeadingPart)
{
    const Case &c = GetParam();
    EXPECT_EQ(SpokenMessage(c.message.c_str()), c.spoken);
}

INSTANTIATE_TEST_SUITE_P(Cases, SpokenMessageTest, testing::ValuesIn(kCases), CaseName());

// The title is told as the message is, with its own pointer; an untitled box is named
// as GTK's own untitled information dialog (in the tests' C locale, in English).
const std::string kTitleOn = std::string("\n") + kTitleGoesOn;
const Case kTitles[] = {
    {"ShortWhole", "Nightly backup", "Nightly backup"},
    {"UntitledNamedAsGtkDoes", "", "Information"},
    {"BlankKept", " ", " "},
    {"AtTheLimitWhole", kFull, kFull},
    {"LongCutAtABlank", std::string(1990, 'x') + " words that go on and on",
     std::string(1990, 'x') + " words" + kTitleOn},
    {"NoBreakCutAtTheLimit", kFull + "y", kFull + kTitleOn},
    // Hebrew, two bytes a letter: cut after whole characters, at the last blank.
    {"HebrewCutAtABlank", Repeated("\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D ", 500),
     Repeated("\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D ", 399) + "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D" +
         kTitleOn},
};

class SpokenTitleTest : public testing::TestWithParam<Case>
{
};

TEST_P(SpokenTitleTest, NamesWholeOrLeadingPart)
{
    const Case &c = GetParam();
    EXPECT_EQ(SpokenTitle(c.message.c_str()), c.spoken);
}

INSTANTIATE_TEST_SUITE_P(Cases, SpokenTitleTest, testing::ValuesIn(kTitles), CaseName());

} // namespace
