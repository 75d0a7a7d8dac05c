// Cutting the argument string from the full command line: blanks, quoted and unquoted
// program names, and a tail that is handed on untouched.
#include "argument_string.h"

#include "case_name.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
struct Case
{
    const char *name;
    std::string commandLine;
    std::string argument;
};

class GetArgumentStringTest : public testing::TestWithParam<Case>
{
};

const Case kCases[] = {
    {"NameAndArgument", "prog.exe Hello, World", "Hello, World"},
    {"NameAlone", "prog.exe", ""},
    {"NameThenBlanksAndTabs", "prog.exe  \t \t", ""},
    {"EmptyCommandLine", "", ""},
    {"OnlyBlanks", " \t ", ""},
    {"QuotedNameWithBlanks", "  \"C:\\Program Files\\x.exe\"   Hello, W", "Hello, W"},
    {"GluedToQuotedName", "\"C:\\x y.exe\"Glued, T", "Glued, T"},
    {"QuoteInsideUnquotedName", "prog\"x y\" z", "y\" z"},
    {"UnterminatedQuotedName", "\"unterminated name", ""},
    {"EmptyQuotedName", "\"\" arg", "arg"},
    {"QuoteRightAfterQuotedName", "\"a\"\"b\" c", "\"b\" c"},
    {"TabAndBlankBeforeArgument", "prog.exe\t \"q\", t  ", "\"q\", t  "},
    {"LeadingTabs", "\t\tprog\targ", "arg"},
    {"InnerBlanksKept", "prog.exe a  \t b ", "a  \t b "},
    {"LineFeedIsNoBlank", "prog.exe\nx y", "y"},
    {"HighBytes", "pr\xe9g.exe \xff\x80", "\xff\x80"},
    {"BackslashesAndQuotesKept", "p \"a\\\"b\\\\\", c", "\"a\\\"b\\\\\", c"},
};

TEST_P(GetArgumentStringTest, ReturnsTheTail)
{
    const Case &c = GetParam();
    // An exact-size copy, so a read past the NUL is caught.
    std::vector<char> commandLine(c.commandLine.begin(), c.commandLine.end());
    commandLine.push_back('\0');

    const char *argument = GetArgumentString(commandLine.data());

    EXPECT_EQ(std::string(argument), c.argument);
    // The tail is a pointer into the command line, not a copy.
    EXPECT_EQ(argument, commandLine.data() + (c.commandLine.size() - c.argument.size()));
}

INSTANTIATE_TEST_SUITE_P(Cases, GetArgumentStringTest, testing::ValuesIn(kCases), CaseName());
} // namespace
