// The fuzz input as a C string: its bytes up to the first NUL, in a malloc'd buffer of
// exactly that length plus the terminator, so AddressSanitizer catches a read past it.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstring>

class ExactInput
{
  public:
    ExactInput(const void *data, size_t size)
        : length(CountUpToNul(static_cast<const char *>(data), size)),
          buffer(static_cast<char *>(std::malloc(length + 1)))
    {
        std::memcpy(buffer, data, length);
        buffer[length] = '\0';
    }
    ~ExactInput() { std::free(buffer); }
    ExactInput(const ExactInput &) = delete;
    ExactInput &operator=(const ExactInput &) = delete;

    const char *Bytes() const { return buffer; }
    size_t Length() const { return length; }

  private:
    static size_t CountUpToNul(const char *bytes, size_t size)
    {
        const void *nul = std::memchr(bytes, '\0', size);
        return nul == nullptr ? size : static_cast<size_t>(static_cast<const char *>(nul) - bytes);
    }

    size_t length;
    char *buffer;
};
