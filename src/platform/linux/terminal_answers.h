// The two questions the Linux program answers on the terminal instead of in a box.
#pragma once

// True when the words after the program name are exactly the one word `option`.
bool IsSoleWord(int argc, char **argv, const char *option);

// Prints the usage box's title, then its text, one line each, to stdout.
// Returns the exit status: 0, or 1 when stdout cannot be written, as when the parent
// left it closed (stdoutClosed; main opens it on /dev/null then, which would take the
// answer silently).
int PrintUsage(bool stdoutClosed);

// Prints "tellbox VERSION" to stdout; returns the exit status as PrintUsage does.
int PrintVersion(bool stdoutClosed);
