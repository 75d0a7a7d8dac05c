// --help and --version: answered on stdout, without a display.
//
// --help prints the very usage box the program shows when started bare: the box is
// sent to the terminal instead of the screen (see message_box.cpp).
#include "terminal_answers.h"

#include "message_box.h"
#include "tellbox.h"

#include <stdio.h>
#include <string.h>

bool IsSoleWord(int argc, char **argv, const char *option)
{
    return argc == 2 && strcmp(argv[1], option) == 0;
}

// A full disk or a closed pipe must not pass for a successful answer.
static int StatusOfStdout()
{
    if (fflush(stdout) == 0 && !ferror(stdout)) return 0;
    fputs("tellbox: cannot write to standard output\n", stderr);
    return 1;
}

int PrintUsage()
{
    SendBoxesToStdout();
    ShowUsage();
    return StatusOfStdout();
}

int PrintVersion()
{
    fputs("tellbox " TELLBOX_VERSION "\n", stdout);
    return StatusOfStdout();
}
