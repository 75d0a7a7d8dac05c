// The Linux start-up: answer --help or --version on the terminal, or rebuild the
// argument string from argv, read it in the locale's character set and run WinMain on
// it. The box's result becomes a Unix exit status: 0 when the box was answered, 1 when
// none could be shown or it ended without an answer.
#include "box_end.h"
#include "box_process.h"
#include "box_text.h"
#include "heap_refusal.h"
#include "joined_arguments.h"
#include "message_box.h"
#include "own_words.h"
#include "tellbox.h"
#include "terminal_answers.h"

#include <errno.h>
#include <fcntl.h>
#include <locale.h>
#include <unistd.h>

// Standard input, output and error open, on /dev/null where the parent left one closed:
// else the first file or socket opened would take its number, and the X connection
// opened as fd 2 would get everything written to stderr. Returns whether stdout was
// closed.
static bool OpenStandardFiles()
{
    bool stdoutClosed = false;
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd)
    {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        if (fd == STDOUT_FILENO) stdoutClosed = true;
        const int opened = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (opened != fd && opened != -1) close(opened);
    }
    return stdoutClosed;
}

static int OutOfMemory()
{
    SayHowBoxEnded(BoxEnd::OutOfMemory);
    return ExitStatusFor(BoxEnd::OutOfMemory);
}

static int ExitStatusOf(int result)
{
    if (result == IDOK) return ExitStatusFor(BoxEnd::Answered);
    // WinMain gives 0 without asking for a box when the heap refused the parser.
    if (HeapHasRefused()) return OutOfMemory();
    return 1; // the box has said on stderr why it was not answered
}

int main(int argc, char **argv)
{
    const bool stdoutClosed = OpenStandardFiles();
    // While this is the only thread: GTK is told not to (box_process.h).
    setlocale(LC_ALL, "");
    BindOwnWords();
    TranslateEndLines(OwnWords);
    if (IsSoleWord(argc, argv, "--help")) return PrintUsage(stdoutClosed);
    if (IsSoleWord(argc, argv, "--version")) return PrintVersion(stdoutClosed);

    PrepareProcess();
    char *joined = JoinArguments(argc, argv);
    if (joined == nullptr) return OutOfMemory();
    char *command = ReadCommandLine(joined);
    if (command[0] == '\0') ExpectUsageBox(); // WinMain shows the usage for it
    return ExitStatusOf(WinMain(nullptr, nullptr, command, 0));
}
