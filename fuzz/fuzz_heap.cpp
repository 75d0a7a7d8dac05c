// ObtainHeapBuffer for the fuzzers. Each buffer starts filled with a non-zero byte, so a
// result the parser forgot to terminate is seen as such.
#include "fuzz_heap.h"

#include "heap.h"

#include <cstdlib>
#include <cstring>

namespace
{
const unsigned char kFill = 0xA5;

int remaining = -1;
std::vector<fuzz_heap::Buffer> buffers;
} // namespace

char *ObtainHeapBuffer(size_t size)
{
    if (remaining == 0) return nullptr;
    if (remaining > 0) --remaining;
    char *bytes = static_cast<char *>(std::malloc(size));
    if (bytes == nullptr) return nullptr;
    std::memset(bytes, kFill, size);
    buffers.push_back(fuzz_heap::Buffer{bytes, size});
    return bytes;
}

namespace fuzz_heap
{
void RefuseAfter(int grants)
{
    remaining = grants;
}

const std::vector<Buffer> &Buffers()
{
    return buffers;
}

void ReleaseAll()
{
    for (const Buffer &buffer : buffers)
        std::free(buffer.bytes);
    buffers.clear();
    remaining = -1;
}
} // namespace fuzz_heap
