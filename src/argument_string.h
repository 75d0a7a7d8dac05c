// Cutting the argument string out of the full command line.
#pragma once

// Skips leading blanks and tabs, the program name (quoted or not) and the blanks
// and tabs after it; returns the rest of commandLine, unchanged.
const char *GetArgumentString(const char *commandLine);
