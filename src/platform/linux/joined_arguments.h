// The argument string on Linux, where the shell has already split the words.
#pragma once

// Joins argv[1..] with single blanks into a heap buffer that is never released.
// Returns "" when there are no words or all of them are empty, and null when the
// heap refuses.
char *JoinArguments(int argc, char **argv);
