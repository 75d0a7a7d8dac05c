// How the Linux program's boxes end: every end but an answer says so in a line of its
// own, and a failed allocation in GLib or in C++ says "out of memory" with status 1
// instead of aborting.
#include "box_end.h"
#include "box_process.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <stdint.h>

#include <set>
#include <string>

namespace
{
const BoxEnd kUnanswered[] = {
    BoxEnd::OutOfMemory, BoxEnd::NoDisplay,      BoxEnd::DisplayRefused,  BoxEnd::DisplaySilent,
    BoxEnd::LostDisplay, BoxEnd::LostCompositor, BoxEnd::WindowDestroyed,
};

std::string LineOf(BoxEnd end)
{
    testing::internal::CaptureStderr();
    SayHowBoxEnded(end);
    return testing::internal::GetCapturedStderr();
}

TEST(BoxEndTest, AnAnswerSaysNothingAndExitsWithZero)
{
    EXPECT_EQ(LineOf(BoxEnd::Answered), "");
    EXPECT_EQ(ExitStatusFor(BoxEnd::Answered), 0);
}

TEST(BoxEndTest, EveryOtherEndSaysSoInOneLineOfItsOwn)
{
    std::set<std::string> lines;
    for (BoxEnd end : kUnanswered)
    {
        const std::string line = LineOf(end);
        EXPECT_EQ(line.rfind("tellbox: ", 0), 0u) << line;
        EXPECT_EQ(line.find('\n'), line.size() - 1) << line;
        EXPECT_EQ(ExitStatusFor(end), 1) << line;
        lines.insert(line);
    }
    EXPECT_EQ(lines.size(), sizeof kUnanswered / sizeof kUnanswered[0]);
}

char *volatile kept; // so that the compiler cannot leave the allocation out

// In a child process of its own (the death test's): PrepareProcess sets GLib's log
// writer, which a process may set only once.
void FailAllocation(bool inGLib)
{
    PrepareProcess();
    volatile size_t huge = SIZE_MAX / 4; // no allocation can give that much
    kept = inGLib ? static_cast<char *>(g_malloc(huge)) : new char[huge];
}

TEST(BoxEndDeathTest, FailedGLibAllocationSaysOutOfMemory)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(FailAllocation(true), testing::ExitedWithCode(1), "^tellbox: out of memory\n$");
}

TEST(BoxEndDeathTest, FailedCppAllocationSaysOutOfMemory)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(FailAllocation(false), testing::ExitedWithCode(1), "^tellbox: out of memory\n$");
}
} // namespace
