// The Linux start-up: answer --help or --version on the terminal, or rebuild the
// argument string from argv, read it in the locale's character set and run WinMain on
// it. The box's result becomes a Unix exit status: 0 when the box was answered, 1 when
// none could be shown or it ended without an answer.
#include "box_end.h"
#include "box_process.h"
#include "box_text.h"
#include "joined_arguments.h"
#include "message_box.h"
#include "tellbox.h"
#include "terminal_answers.h"

#include <locale.h>

static int OutOfMemory()
{
    SayHowBoxEnded(BoxEnd::OutOfMemory);
    return ExitStatusFor(BoxEnd::OutOfMemory);
}

static int ExitStatusOf(int result)
{
    if (result == IDOK) return ExitStatusFor(BoxEnd::Answered);
    // WinMain gives 0 without asking for a box only when the heap refused the parser.
    if (!BoxWasAskedFor()) return OutOfMemory();
    return 1; // the box has said on stderr why it was not answered
}

int main(int argc, char **argv)
{
    // First, while this is the only thread: GTK is told not to (box_process.h).
    setlocale(LC_ALL, "");
    if (IsSoleWord(argc, argv, "--help")) return PrintUsage();
    if (IsSoleWord(argc, argv, "--version")) return PrintVersion();

    PrepareProcess();
    char *joined = JoinArguments(argc, argv);
    if (joined == nullptr) return OutOfMemory();
    return ExitStatusOf(WinMain(nullptr, nullptr, ReadCommandLine(joined), 0));
}
