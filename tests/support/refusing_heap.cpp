// A heap that refuses every request, to build a program that shows what happens when
// its buffers cannot be had.
#include "heap.h"

char *ObtainHeapBuffer(size_t)
{
    return nullptr;
}
