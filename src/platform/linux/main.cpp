// The Linux start-up: answer --help or --version on the terminal, or rebuild the
// argument string from argv and run WinMain on it.
#include "joined_arguments.h"
#include "tellbox.h"
#include "terminal_answers.h"

int main(int argc, char **argv)
{
    if (IsSoleWord(argc, argv, "--help")) return PrintUsage();
    if (IsSoleWord(argc, argv, "--version")) return PrintVersion();

    char *argument = JoinArguments(argc, argv);
    if (argument == nullptr) return 0; // out of memory: no box, as on Windows
    return WinMain(nullptr, nullptr, argument, 0);
}
