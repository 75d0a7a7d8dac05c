// A heap that grants its first request (the argument string joined from argv) and
// refuses every later one (the parser's), to build a program whose parsing runs out
// of memory.
#include "heap.h"

#include <stdlib.h>

char *ObtainHeapBuffer(size_t size)
{
    static bool granted = false;
    if (granted) return nullptr;
    granted = true;
    return static_cast<char *>(malloc(size));
}
