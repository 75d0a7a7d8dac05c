// --help and --version: answered on stdout, without a display. --help prints the
// usage box's title and text, one line each, in the user's language as the box has them.
#include "terminal_answers.h"

#include "own_words.h"

#include <signal.h>
#include <stdio.h>
#include <string.h>

bool IsSoleWord(int argc, char **argv, const char *option)
{
    return argc == 2 && strcmp(argv[1], option) == 0;
}

// A reader that has gone makes the write fail with EPIPE, as a full disk fails it, instead
// of ending the process with SIGPIPE.
static void FailWritesToClosedPipes()
{
    signal(SIGPIPE, SIG_IGN);
}

// A full disk, a closed pipe or a closed stdout must not pass for a successful answer.
static int StatusOfStdout(bool stdoutClosed)
{
    if (fflush(stdout) == 0 && !ferror(stdout) && !stdoutClosed) return 0;
    fprintf(stderr, "tellbox: %s\n", OwnWords(N_("cannot write to standard output")));
    return 1;
}

// The usage box's lines end in carriage returns; a terminal's in line feeds.
static void PrintLine(const char *bytes)
{
    for (; *bytes != '\0'; ++bytes)
        putchar(*bytes == '\r' ? '\n' : *bytes);
    putchar('\n');
}

int PrintUsage(bool stdoutClosed)
{
    FailWritesToClosedPipes();
    PrintLine(UsageCaptionInLanguage());
    PrintLine(UsageTextInLanguage());
    return StatusOfStdout(stdoutClosed);
}

int PrintVersion(bool stdoutClosed)
{
    FailWritesToClosedPipes();
    fputs("tellbox " TELLBOX_VERSION "\n", stdout);
    return StatusOfStdout(stdoutClosed);
}
