// The command-line tail: what follows the program name, exactly as it was typed.
//
// A quoted program name ends at its closing quote, even with no blank after it;
// an unquoted one ends at the first blank or tab, quotes inside it notwithstanding.
#include "argument_string.h"

static bool IsBlank(char byte)
{
    return byte == ' ' || byte == '\t';
}

static const char *SkipBlanks(const char *cursor)
{
    while (IsBlank(*cursor))
        ++cursor;
    return cursor;
}

static const char *SkipProgramName(const char *cursor)
{
    if (*cursor == '"')
    {
        ++cursor;
        while (*cursor != '\0' && *cursor != '"')
            ++cursor;
        return *cursor == '"' ? cursor + 1 : cursor;
    }
    while (*cursor != '\0' && !IsBlank(*cursor))
        ++cursor;
    return cursor;
}

const char *GetArgumentString(const char *commandLine)
{
    return SkipBlanks(SkipProgramName(SkipBlanks(commandLine)));
}
