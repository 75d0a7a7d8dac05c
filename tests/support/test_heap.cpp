// ObtainHeapBuffer for tests: malloc of exactly the size asked, remembered for release.
#include "test_heap.h"

#include "heap.h"

#include <cstdlib>

namespace
{
int remaining = -1;
std::vector<std::size_t> sizes;
std::vector<void *> buffers;
} // namespace

char *ObtainHeapBuffer(size_t size)
{
    if (remaining == 0) return nullptr;
    if (remaining > 0) --remaining;
    void *buffer = std::malloc(size);
    sizes.push_back(size);
    buffers.push_back(buffer);
    return static_cast<char *>(buffer);
}

namespace test_heap
{
void FailAfter(int successes)
{
    remaining = successes;
}

const std::vector<std::size_t> &Sizes()
{
    return sizes;
}

void Reset()
{
    for (void *buffer : buffers)
        std::free(buffer);
    buffers.clear();
    sizes.clear();
    remaining = -1;
}
} // namespace test_heap
