// A heap that refuses every request, to build a tellbox.exe that shows what happens
// when the result buffers cannot be had.
#include "heap.h"

char *ObtainHeapBuffer(size_t)
{
    return nullptr;
}
