// How the Linux program's boxes end: every end but an answer says so in a line of its
// own, and a failed allocation in GLib or in C++ says "out of memory" with status 1
// instead of aborting.
#include "box_end.h"
#include "box_process.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <errno.h>
#include <stdint.h>
#include <stdlib.h>

#include <set>
#include <string>

namespace
{
const BoxEnd kUnanswered[] = {
    BoxEnd::OutOfMemory,    BoxEnd::NoDisplay,       BoxEnd::DisplayRefused,
    BoxEnd::DisplaySilent,  BoxEnd::LostDisplay,     BoxEnd::DisplayError,
    BoxEnd::LostCompositor, BoxEnd::WindowDestroyed, BoxEnd::TooManyFiles,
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

TEST(BoxEndTest, ADetailGoesAfterAColonOnTheSameLine)
{
    testing::internal::CaptureStderr();
    SayHowBoxEnded(BoxEnd::DisplayError, "BadAlloc, in X_CreatePixmap");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "tellbox: the X server refused a request of the box: BadAlloc, in X_CreatePixmap\n");
}

char *volatile kept; // so that the compiler cannot leave the allocation out

// In a child process of its own (the death test's): PrepareProcess sets GLib's log
// writer, which a process may set only once.
void FailAllocation(bool inGLib)
{
    PrepareProcess();
    // More than PTRDIFF_MAX bytes, which malloc refuses on every architecture (a quarter
    // of the address space, 1 GiB, can be had by a 32-bit program).
    volatile size_t huge = SIZE_MAX / 2 + 1;
    kept = inGLib ? static_cast<char *>(g_malloc(huge)) : new char[huge];
}

// A death test whose child runs the test program anew (the "threadsafe" style) cannot
// run under a user-mode emulator (the arm64 build's tests under qemu-user): the kernel
// cannot start the program's binary again without the emulator registered with it. That
// build tells the tests with TELLBOX_TESTS_EMULATED, and they are skipped there.
#define SKIP_WHERE_NOT_RUN_ANEW()                                                                  \
    do                                                                                             \
    {                                                                                              \
        if (g_getenv("TELLBOX_TESTS_EMULATED") != nullptr)                                         \
            GTEST_SKIP() << "an emulated test program cannot be run anew for a death test";        \
    } while (0)

// The death test's child runs the test program anew: with threads (Pango's) a fork
// alone would not do, and so under AddressSanitizer the child can be told to let an
// allocation fail instead of reporting its size.
void RunChildAnewLettingAllocationsFail()
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const char *options = g_getenv("ASAN_OPTIONS");
    const std::string more =
        std::string(options != nullptr ? options : "") + ":allocator_may_return_null=1";
    g_setenv("ASAN_OPTIONS", more.c_str(), TRUE);
}

TEST(BoxEndDeathTest, FailedGLibAllocationSaysOutOfMemory)
{
    SKIP_WHERE_NOT_RUN_ANEW();
    RunChildAnewLettingAllocationsFail();
    // Our line last: AddressSanitizer may warn of the size first.
    EXPECT_EXIT(FailAllocation(true), testing::ExitedWithCode(1),
                "(^|\n)tellbox: out of memory\n$");
}

TEST(BoxEndDeathTest, FailedCppAllocationSaysOutOfMemory)
{
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "AddressSanitizer's operator new reports a failure without the new handler";
#endif
    SKIP_WHERE_NOT_RUN_ANEW();
    RunChildAnewLettingAllocationsFail();
    EXPECT_EXIT(FailAllocation(false), testing::ExitedWithCode(1), "^tellbox: out of memory\n$");
}
} // namespace

namespace
{
// What GDK's X11 backend logs, just before it ends the process with status 1 and
// nothing else on stderr, for an X error it did not expect.
const char kGdkXError[] =
    "The program 'tellbox' received an X Window System error.\n"
    "This probably reflects a bug in the program.\n"
    "The error was 'BadAlloc (insufficient resources for operation)'.\n"
    "  (Details: serial 310 error_code 11 request_code 53 (core protocol) minor_code 0)\n";

void LogAsGdk(GLogLevelFlags level, const char *message)
{
    PrepareProcess();
    g_log("Gdk", level, "%s", message);
    exit(0); // GDK would end the process here
}

TEST(BoxEndDeathTest, GdksEndsOverXAreToldInOurLine)
{
    SKIP_WHERE_NOT_RUN_ANEW();
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(LogAsGdk(G_LOG_LEVEL_WARNING, kGdkXError), testing::ExitedWithCode(1),
                "^tellbox: the X server refused a request of the box: BadAlloc \\(insufficient "
                "resources for operation\\), in request 53\n$");
    // From the handler GDK sets while it opens the display, as debug output.
    EXPECT_EXIT(LogAsGdk(G_LOG_LEVEL_DEBUG,
                         "tellbox: Fatal IO error 11 (Resource temporarily unavailable) on X "
                         "server :5.\n"),
                testing::ExitedWithCode(1), "^tellbox: lost the connection to the display\n$");
}

TEST(BoxEndDeathTest, AThreadThatCannotBeHadSaysOutOfMemory)
{
    SKIP_WHERE_NOT_RUN_ANEW();
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            PrepareProcess();
            g_log("GLib", G_LOG_LEVEL_ERROR, "creating thread '%s': %s", "[pango] FcInit",
                  "Error creating thread: Resource temporarily unavailable");
        },
        testing::ExitedWithCode(1), "^tellbox: out of memory\n$");
}

// GLib's error, after which it would abort (SIGTRAP), where a GWakeup's pipe cannot be had.
TEST(BoxEndDeathTest, NoFileDescriptorLeftSaysSo)
{
    SKIP_WHERE_NOT_RUN_ANEW();
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            PrepareProcess();
            g_log("GLib", G_LOG_LEVEL_ERROR, "Creating pipes for GWakeup: %s", g_strerror(EMFILE));
        },
        testing::ExitedWithCode(1),
        "^tellbox: too many open files to show the box: raise the limit \\(ulimit -n\\)\n$");
}

// The end begun stands: an answer whose copy is being handed over ends with 0 though the
// display is lost meanwhile; a window destroyed elsewhere ends as that, said once.
TEST(BoxEndDeathTest, TheEndBegunStands)
{
    SKIP_WHERE_NOT_RUN_ANEW();
    EXPECT_EXIT(
        {
            EXPECT_TRUE(BeginEnd(BoxEnd::Answered));
            EXPECT_FALSE(BeginEnd(BoxEnd::WindowDestroyed));
            EndProcess(BoxEnd::LostDisplay);
        },
        testing::ExitedWithCode(0), "^$");
    EXPECT_EXIT(
        {
            BeginEnd(BoxEnd::WindowDestroyed);
            EndProcess(BoxEnd::DisplayError, "BadWindow");
        },
        testing::ExitedWithCode(1),
        "^tellbox: the box's window was destroyed before it was answered\n$");
}
} // namespace
