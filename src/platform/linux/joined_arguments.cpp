// Rebuilding one argument string from the words the shell split.
#include "joined_arguments.h"

#include "byte_count.h"
#include "heap.h"

static bool AllEmpty(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i)
        if (argv[i][0] != '\0') return false;
    return true;
}

char *JoinArguments(int argc, char **argv)
{
    size_t size = 1;
    for (int i = 1; i < argc; ++i)
        size += CountBytes(argv[i]) + 1;

    char *joined = ObtainHeapBuffer(size);
    if (joined == nullptr) return nullptr;

    char *out = joined;
    if (!AllEmpty(argc, argv))
    {
        for (int i = 1; i < argc; ++i)
        {
            if (i > 1) *out++ = ' ';
            for (const char *in = argv[i]; *in != '\0'; ++in)
                *out++ = *in;
        }
    }
    *out = '\0';
    return joined;
}
