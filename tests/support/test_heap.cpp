// ObtainHeapBuffer for tests and fuzzers: malloc of exactly the size asked, pre-filled
// and remembered for release.
#include "test_heap.h"

#include "heap.h"

#include <cstdlib>
#include <cstring>

namespace
{
const unsigned char kFill = 0xA5;

int remaining = -1;
std::vector<test_heap::Buffer> buffers;
} // namespace

char *ObtainHeapBuffer(size_t size)
{
    if (remaining == 0) return nullptr;
    if (remaining > 0) --remaining;
    char *bytes = static_cast<char *>(std::malloc(size));
    if (bytes == nullptr) return nullptr;
    std::memset(bytes, kFill, size);
    buffers.push_back(test_heap::Buffer{bytes, size});
    return bytes;
}

namespace test_heap
{
void FailAfter(int successes)
{
    remaining = successes;
}

const std::vector<Buffer> &Buffers()
{
    return buffers;
}

std::vector<std::size_t> Sizes()
{
    std::vector<std::size_t> sizes;
    for (const Buffer &buffer : buffers)
        sizes.push_back(buffer.size);
    return sizes;
}

void Reset()
{
    for (const Buffer &buffer : buffers)
        std::free(buffer.bytes);
    buffers.clear();
    remaining = -1;
}
} // namespace test_heap
