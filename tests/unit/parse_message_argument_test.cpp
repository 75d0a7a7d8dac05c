// The argument parser, case by case: forms, escapes, the separating comma, verbatim
// captions, high bytes, long arguments and a heap that runs out.
#include "message_request.h"
#include "test_heap.h"

#include "case_name.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
struct Case
{
    const char *name;
    std::string argument;
    std::string text;
    std::string caption;
};

// The argument in a buffer of exactly its own size, so a read past the NUL is caught.
struct ExactArgument
{
    explicit ExactArgument(const std::string &bytes)
        : buffer(static_cast<char *>(std::malloc(bytes.size() + 1)))
    {
        std::memcpy(buffer, bytes.c_str(), bytes.size() + 1);
    }
    ~ExactArgument() { std::free(buffer); }
    ExactArgument(const ExactArgument &) = delete;
    ExactArgument &operator=(const ExactArgument &) = delete;
    char *buffer;
};

class ParseMessageArgumentTest : public testing::TestWithParam<Case>
{
  protected:
    void TearDown() override { test_heap::Reset(); }
};

const Case kCases[] = {
    // plain form
    {"PlainTextAndCaption", "Hello, World", "Hello", " World"},
    {"PlainWithoutComma", "Hello", "Hello", ""},
    {"LoneComma", ",", "", ""},
    {"EmptyTextWithCaption", ",Title", "", "Title"},
    {"OnlyTheFirstCommaSeparates", "a,b,c", "a", "b,c"},
    {"QuoteNotFirstIsOrdinary", "x \"y,z\"", "x \"y", "z\""},
    {"LeadingBlankMakesPlainForm", " \"a,b\"", " \"a", "b\""},
    {"NothingTrimmed", "Hello , T  ", "Hello ", " T  "},
    {"ControlBytesCopied", "a\tb\rc,\t", "a\tb\rc", "\t"},
    {"HighBytesUnchanged", "\x80\xe9\xff, \x81\xa0\xfe", "\x80\xe9\xff", " \x81\xa0\xfe"},
    // quoted form
    {"QuotedTextKeepsComma", "\"a,b\", T", "a,b", " T"},
    {"BytesAfterClosingQuoteDropped", "\"x\" y, z", "x", " z"},
    {"SecondQuotedPieceDropped", "\"a\"\"b\", c", "a", " c"},
    {"ClosingQuoteWithoutComma", "\"a\" b", "a", ""},
    {"UnterminatedQuote", "\"abc", "abc", ""},
    {"UnterminatedQuoteKeepsComma", "\"ab,c", "ab,c", ""},
    {"LoneQuote", "\"", "", ""},
    {"EmptyQuotedText", "\"\", T", "", " T"},
    {"QuotedHighBytes", "\"\xc0,\xd0\",\xe0", "\xc0,\xd0", "\xe0"},
    // escapes
    {"NewlineAndTabEscapes", "a\\nb\\tc, T", "a\nb\tc", " T"},
    {"CarriageReturnEscapeGivesLineFeed", "a\\rb", "a\nb", ""},
    {"EscapesAtFieldEdges", "\\na\\t, T", "\na\t", " T"},
    {"EscapeLastInArgument", "a\\t", "a\t", ""},
    {"EscapedBackslashBeforeN", "\\\\n", "\\\n", ""},
    {"EscapedBackslashBeforeT", "\\\\t", "\\\t", ""},
    {"TrailingBackslash", "a\\", "a\\", ""},
    {"LoneBackslash", "\\", "\\", ""},
    {"BackslashBeforeComma", "\\,x", "\\", "x"},
    {"BackslashBeforeQuotePlain", "a\\\"b", "a\\\"b", ""},
    {"UpperCaseIsNoEscape", "A\\N\\R\\T", "A\\N\\R\\T", ""},
    {"OtherLetterIsNoEscape", "\\a\\x", "\\a\\x", ""},
    {"QuotedEscapes", "\"x\\ry\\nz\"", "x\ny\nz", ""},
    {"BackslashBeforeClosingQuote", "\"a\\\"b\", c", "a\\", " c"},
    {"BackslashBeforeClosingQuoteAtEnd", "\"\\\"", "\\", ""},
    {"TrailingBackslashInsideQuotes", "\"a\\", "a\\", ""},
    {"QuotedTabEscapeCaptionVerbatim", "\"q\\t\", x\\ty", "q\t", " x\\ty"},
    // caption
    {"CaptionVerbatim", "x, a\\nb \"c\"", "x", " a\\nb \"c\""},
    {"CaptionKeepsCommasAndQuotes", ",\"x\",y", "", "\"x\",y"},
    {"EscapeBeforeCommaThenCaptionEscape", "\\n,\\n", "\n", "\\n"},
};

TEST_P(ParseMessageArgumentTest, SplitsTextAndCaption)
{
    const Case &c = GetParam();
    ExactArgument argument(c.argument);

    const MessageRequest request = ParseMessageArgument(argument.buffer);

    ASSERT_NE(request.text, nullptr);
    ASSERT_NE(request.caption, nullptr);
    EXPECT_EQ(std::string(request.text), c.text);
    EXPECT_EQ(std::string(request.caption), c.caption);
    EXPECT_EQ(std::string(argument.buffer), c.argument) << "the argument must not change";
    const std::size_t size = c.argument.size() + 10;
    EXPECT_EQ(test_heap::Sizes(), (std::vector<std::size_t>{size, size}));
}

INSTANTIATE_TEST_SUITE_P(Cases, ParseMessageArgumentTest, testing::ValuesIn(kCases), CaseName());

TEST(ParseMessageArgument, LongestCommandLineArgument)
{
    // 16,000 escapes, a comma and a caption: 32,767 bytes in all.
    std::string bytes;
    for (int i = 0; i < 16000; ++i)
        bytes += "\\n";
    bytes += ", " + std::string(765, 'c');
    ASSERT_EQ(bytes.size(), 32767u);
    ExactArgument argument(bytes);

    const MessageRequest request = ParseMessageArgument(argument.buffer);

    EXPECT_EQ(std::string(request.text), std::string(16000, '\n'));
    EXPECT_EQ(std::string(request.caption), " " + std::string(765, 'c'));
    EXPECT_EQ(test_heap::Sizes(), (std::vector<std::size_t>{32777, 32777}));
    test_heap::Reset();
}

class HeapFailureTest : public testing::TestWithParam<int>
{
  protected:
    void TearDown() override { test_heap::Reset(); }
};

TEST_P(HeapFailureTest, GivesNoRequest)
{
    test_heap::FailAfter(GetParam());
    const MessageRequest request = ParseMessageArgument("Hello, World");
    EXPECT_EQ(request.text, nullptr);
    EXPECT_EQ(request.caption, nullptr);
}

INSTANTIATE_TEST_SUITE_P(FirstOrSecondBuffer, HeapFailureTest, testing::Values(0, 1));
} // namespace
