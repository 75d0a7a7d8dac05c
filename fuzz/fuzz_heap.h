// ObtainHeapBuffer for the fuzzers: malloc'd buffers of exactly the size asked, recorded so
// every run can check and then release them, and a heap that can be made to refuse.
#pragma once

#include <cstddef>
#include <vector>

namespace fuzz_heap
{
struct Buffer
{
    char *bytes;
    size_t size;
};

// Makes every request after the first `grants` fail; -1 lets every request succeed.
void RefuseAfter(int grants);

// The buffers handed out since the last ReleaseAll, in order.
const std::vector<Buffer> &Buffers();

// Frees every buffer handed out and lets requests succeed again.
void ReleaseAll();
} // namespace fuzz_heap
