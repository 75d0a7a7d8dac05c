// A heap for tests and fuzzers: exact-size buffers (so ASan sees any byte past the end),
// filled with a non-zero byte (so a result left unterminated shows), recorded so they can
// be checked and released, and a heap that can be made to run out.
#pragma once

#include <cstddef>
#include <vector>

namespace test_heap
{
struct Buffer
{
    char *bytes;
    std::size_t size;
};

// Makes every request after the first `successes` fail; -1 lets every request succeed.
void FailAfter(int successes);

// The buffers handed out since the last Reset, in order.
const std::vector<Buffer> &Buffers();

// Their sizes, in order.
std::vector<std::size_t> Sizes();

// Releases every buffer handed out and lets requests succeed again.
void Reset();
} // namespace test_heap
