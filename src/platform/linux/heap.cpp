// Result buffers come from malloc; the end of the process releases them.
#include "heap.h"

#include <stdlib.h>

char *ObtainHeapBuffer(size_t size)
{
    return static_cast<char *>(malloc(size));
}
