// The one platform service the parser needs: memory that lives until the process ends.
#pragma once

#include <stddef.h>

// Returns size bytes that are never handed back, or null when the heap refuses.
char *ObtainHeapBuffer(size_t size);
