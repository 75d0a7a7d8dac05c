// A heap for tests: exact-size buffers (so ASan sees any byte past the end) that the
// test can make run out.
#pragma once

#include <cstddef>
#include <vector>

namespace test_heap
{
// Makes every request after the first `successes` fail; -1 lets every request succeed.
void FailAfter(int successes);

// Sizes of the buffers handed out since the last Reset, in order.
const std::vector<std::size_t> &Sizes();

// Releases every buffer handed out and lets requests succeed again.
void Reset();
} // namespace test_heap
