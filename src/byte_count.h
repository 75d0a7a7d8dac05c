// Length of a NUL-terminated byte string, without the C runtime.
#pragma once

#include <stddef.h>

inline size_t CountBytes(const char *bytes)
{
    size_t count = 0;
    while (bytes[count] != '\0')
        ++count;
    return count;
}
