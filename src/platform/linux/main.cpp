// The Linux start-up: answer --help or --version on the terminal, or rebuild the
// argument string from argv and run WinMain on it. The box's result becomes a Unix
// exit status: 0 when the box was answered, 1 when none could be shown or it ended
// without an answer.
#include "joined_arguments.h"
#include "message_box.h"
#include "tellbox.h"
#include "terminal_answers.h"

#include <stdio.h>

static int ReportOutOfMemory()
{
    fputs("tellbox: out of memory\n", stderr);
    return 1;
}

static int ExitStatusOf(int result)
{
    if (result == IDOK) return 0;
    // WinMain gives 0 without asking for a box only when the heap refused the parser.
    if (!BoxWasAskedFor()) return ReportOutOfMemory();
    return 1; // the box has said on stderr why it was not answered
}

int main(int argc, char **argv)
{
    if (IsSoleWord(argc, argv, "--help")) return PrintUsage();
    if (IsSoleWord(argc, argv, "--version")) return PrintVersion();

    char *argument = JoinArguments(argc, argv);
    if (argument == nullptr) return ReportOutOfMemory();
    return ExitStatusOf(WinMain(nullptr, nullptr, argument, 0));
}
