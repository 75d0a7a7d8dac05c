// The entry over a recorded MessageBoxA: which box, with what, and the result handed back.
#include "expected_usage.h"
#include "recorded_message_box.h"
#include "tellbox.h"
#include "test_heap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using recorded_message_box::Boxes;

class WinMainTest : public testing::Test
{
  protected:
    void TearDown() override
    {
        recorded_message_box::Reset();
        test_heap::Reset();
    }

    static int Run(std::string argument) { return WinMain(nullptr, nullptr, argument.data(), 1); }
};

std::vector<std::string> SplitAtCarriageReturns(const std::string &text)
{
    std::vector<std::string> lines(1);
    for (char byte : text)
        if (byte == '\r')
            lines.emplace_back();
        else
            lines.back() += byte;
    return lines;
}

TEST_F(WinMainTest, EmptyArgumentShowsUsage)
{
    EXPECT_EQ(Run(""), IDOK);

    ASSERT_EQ(Boxes().size(), 1u);
    const auto &box = Boxes()[0];
    EXPECT_EQ(box.caption, kExpectedUsageCaption);
    EXPECT_EQ(box.owner, nullptr);
    EXPECT_EQ(box.type, 0x40u);
    EXPECT_EQ(box.text.find('\n'), std::string::npos) << "lines are joined by CR alone";

    EXPECT_EQ(SplitAtCarriageReturns(box.text), SplitAtCarriageReturns(kExpectedUsageText));

    EXPECT_TRUE(test_heap::Sizes().empty()) << "the usage path obtains no buffer";
}

TEST_F(WinMainTest, ArgumentShowsParsedMessage)
{
    EXPECT_EQ(Run("\"Disk C: 90% full,\\nplease clean up\", Disk monitor"), IDOK);

    ASSERT_EQ(Boxes().size(), 1u);
    const auto &box = Boxes()[0];
    EXPECT_EQ(box.text, "Disk C: 90% full,\nplease clean up");
    EXPECT_EQ(box.caption, " Disk monitor");
    EXPECT_EQ(box.owner, nullptr);
    EXPECT_EQ(box.type, 0x40u);
}

TEST_F(WinMainTest, MissingCaptionIsEmptyNotNull)
{
    Run("Hello");

    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_FALSE(Boxes()[0].captionWasNull);
    EXPECT_EQ(Boxes()[0].caption, "");
}

class WinMainResultTest : public testing::TestWithParam<std::pair<const char *, int>>
{
  protected:
    void TearDown() override
    {
        recorded_message_box::Reset();
        test_heap::Reset();
    }
};

TEST_P(WinMainResultTest, ReturnsTheBoxResultUnchanged)
{
    const auto [argument, result] = GetParam();
    recorded_message_box::ReturnResult(result);
    std::string bytes = argument;

    EXPECT_EQ(WinMain(nullptr, nullptr, bytes.data(), 1), result);
    EXPECT_EQ(Boxes().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(UsageAndMessage, WinMainResultTest,
                         testing::Values(std::make_pair("", IDOK), std::make_pair("", 0),
                                         std::make_pair("a, b", IDOK), std::make_pair("a, b", 0)));

TEST_F(WinMainTest, OutOfMemoryShowsNothingAndReturnsZero)
{
    for (int successes : {0, 1})
    {
        test_heap::FailAfter(successes);
        EXPECT_EQ(Run("Hello, World"), 0);
        EXPECT_TRUE(Boxes().empty());
        test_heap::Reset();
    }
}
} // namespace
