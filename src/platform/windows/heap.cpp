// Result buffers come from the process heap; the end of the process releases them.
#include "heap.h"

#include "platform.h"

char *ObtainHeapBuffer(size_t size)
{
    return static_cast<char *>(HeapAlloc(GetProcessHeap(), 0, size));
}
