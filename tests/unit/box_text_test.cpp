// The Linux box's text as characters: UTF-8 as it is, other bytes as Windows-1252 in a
// UTF-8 locale, and a locale's own character set read through iconv, where an ASCII
// byte that begins a character is that character.
#include "box_text.h"

#include "case_name.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
struct Case
{
    const char *name;
    const char *charset; // null: read as in a UTF-8 locale
    std::string bytes;
    std::string text; // UTF-8
};

const Case kCases[] = {
    {"Utf8Unchanged", nullptr,
     "Gr\xc3\xbc\xc3\x9f"
     "e \xe2\x9c\x93 \xf0\x9f\x98\x80",
     "Gr\xc3\xbc\xc3\x9f"
     "e \xe2\x9c\x93 \xf0\x9f\x98\x80"},
    {"AsciiUnchanged", nullptr, "Hello, <b>World</b>\n\t", "Hello, <b>World</b>\n\t"},
    {"Empty", nullptr, "", ""},
    {"Latin1LettersAsWindows1252", nullptr, "Caf\xe9 \xc9t\xe9", "Caf\xc3\xa9 \xc3\x89t\xc3\xa9"},
    {"Windows1252Punctuation", nullptr, "\x93quoted\x94 \x96 \x80 \x85",
     "\xe2\x80\x9cquoted\xe2\x80\x9d \xe2\x80\x93 \xe2\x82\xac \xe2\x80\xa6"},
    {"Windows1252FirstAndLastOfTheTable", nullptr, "\x80\x9f", "\xe2\x82\xac\xc5\xb8"},
    {"UndefinedBytesReplaced", nullptr, "\x81\x8d\x8f\x90\x9d",
     "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},
    {"NoBreakSpaceAndLastByte", nullptr, "\xa0\xff", "\xc2\xa0\xc3\xbf"},
    // One bad byte makes the whole string Windows-1252, its valid UTF-8 pairs too.
    {"MixedReadWhollyAsWindows1252", nullptr, "\xc3\xa9 \xe9", "\xc3\x83\xc2\xa9 \xc3\xa9"},
    {"CutSequenceIsNotUtf8", nullptr, "ok \xe2\x9c", "ok \xc3\xa2\xc5\x93"},
    {"Latin1Locale", "ISO-8859-1", "Caf\xe9 \x80", "Caf\xc3\xa9 \xc2\x80"},
    {"Koi8rLocale", "KOI8-R", "\xf0\xd2\xc9\xd7\xc5\xd4",
     "\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82"}, // Привет
    {"Koi8rAsciiUnchanged", "KOI8-R", "Hello, 1 < 2", "Hello, 1 < 2"},
    {"BytesOutsideTheCharsetReplaced", "ASCII",
     "a\xe9"
     "b\xff",
     "a\xef\xbf\xbd"
     "b\xef\xbf\xbd"},
    {"CutCharacterAtTheEndReplaced", "SHIFT_JIS", "a\x82\xa0\x82",
     "a\xe3\x81\x82\xef\xbf\xbd"}, // a, HIRAGANA A, then half of a character
    {"UnknownCharsetAsUtf8OrWindows1252", "NO-SUCH-CHARSET", "Caf\xe9", "Caf\xc3\xa9"},
    // A second byte 0x5C (a backslash on its own) stays inside its character: 予n定,
    // ソt, 十r; 許n; 乗n.
    {"ShiftJisSecondByteBackslash", "SHIFT_JIS", "\x97\x5cn\x92\xe8 \x83\x5ct \x8f\x5cr",
     "\xe4\xba\x88n\xe5\xae\x9a \xe3\x82\xbdt \xe5\x8d\x81r"},
    {"Big5SecondByteBackslash", "BIG5", "\xb3\x5cn", "\xe8\xa8\xb1n"},
    {"Gb18030SecondByteBackslash", "GB18030", "\x81\x5cn", "\xe4\xb9\x97n"},
    // Where a character begins, ASCII is ASCII: Shift_JIS's table has a yen sign and an
    // overline for 0x5C and 0x7E.
    {"ShiftJisAsciiUnchanged", "SHIFT_JIS", "a\\nb ~", "a\\nb ~"},
    {"Gb18030FourByteCharacter", "GB18030", "\x94\x39\xfc\x36!", "\xf0\x9f\x98\x80!"},
    {"Big5HkscsCharacterOfTwoCodePoints", "BIG5-HKSCS", "\x88\x62!", "\xc3\x8a\xcc\x84!"},
};

class ReadTextTest : public testing::TestWithParam<Case>
{
};

TEST_P(ReadTextTest, GivesUtf8)
{
    const Case &c = GetParam();
    g_autofree gchar *text = c.charset == nullptr ? ReadUtf8OrWindows1252(c.bytes.c_str())
                                                  : ReadInCharset(c.bytes.c_str(), c.charset);
    EXPECT_EQ(std::string(text), c.text);
    EXPECT_TRUE(g_utf8_validate(text, -1, nullptr));
}

INSTANTIATE_TEST_SUITE_P(Cases, ReadTextTest, testing::ValuesIn(kCases), CaseName());
} // namespace
