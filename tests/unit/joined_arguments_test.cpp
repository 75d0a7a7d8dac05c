// The Linux argument string: argv[1..] joined by single blanks, empty when there is nothing.
#include "joined_arguments.h"
#include "test_heap.h"

#include "case_name.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
struct Case
{
    const char *name;
    std::vector<std::string> words;
    std::string argument;
};

class JoinArgumentsTest : public testing::TestWithParam<Case>
{
  protected:
    void TearDown() override { test_heap::Reset(); }
};

const Case kCases[] = {
    {"NoWords", {}, ""},
    {"OneEmptyWord", {""}, ""},
    {"OnlyEmptyWords", {"", "", ""}, ""},
    {"OneWord", {"Hello"}, "Hello"},
    {"ShellSplitAtComma", {"Hello,", "World"}, "Hello, World"},
    {"QuotedByTheShell",
     {"\"Disk C: 90% full,\\nplease clean up\", Disk monitor"},
     "\"Disk C: 90% full,\\nplease clean up\", Disk monitor"},
    {"EmptyWordKeepsItsPlace", {"a", "", "b"}, "a  b"},
    {"LeadingEmptyWord", {"", "x"}, " x"},
    {"BlanksInsideWordsKept", {" a ", "b\t"}, " a  b\t"},
    {"HighBytes", {"\xe9\xff", "\x80"}, "\xe9\xff \x80"},
};

TEST_P(JoinArgumentsTest, JoinsWithSingleBlanks)
{
    const Case &c = GetParam();
    std::vector<std::string> words = c.words;
    std::vector<char *> argv{const_cast<char *>("tellbox")};
    for (std::string &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    const char *argument = JoinArguments(static_cast<int>(argv.size() - 1), argv.data());

    ASSERT_NE(argument, nullptr);
    EXPECT_EQ(std::string(argument), c.argument);
}

INSTANTIATE_TEST_SUITE_P(Cases, JoinArgumentsTest, testing::ValuesIn(kCases), CaseName());

TEST(JoinArguments, OutOfMemoryGivesNull)
{
    char program[] = "tellbox", word[] = "x";
    char *argv[] = {program, word, nullptr};
    test_heap::FailAfter(0);
    EXPECT_EQ(JoinArguments(2, argv), nullptr);
    test_heap::Reset();
}
} // namespace
