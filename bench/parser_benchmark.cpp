// Parser throughput: ParseMessageArgument over arguments from 16 bytes to 32 KiB, in two
// shapes, with the cost per byte and a fitted complexity that should come out linear.
//
//   PlainProse         plain form, ordinary words; a comma three quarters in, then the caption
//   QuotedWithEscapes  quoted form, two escapes in every eight text bytes, then the caption
//
// The heap is an arena rewound before each parse, so the figures are the parser's own.
#include "heap.h"
#include "message_request.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace
{
std::vector<char> arena;
size_t arenaUsed = 0;

void RewindArena()
{
    arenaUsed = 0;
}

// Repeats pattern until exactly length bytes.
std::string Repeat(const std::string &pattern, size_t length)
{
    std::string bytes;
    while (bytes.size() < length)
        bytes += pattern;
    bytes.resize(length);
    return bytes;
}

// An argument of exactly length bytes: opening, text, closing, a comma, then the caption.
std::string MakeArgument(size_t length, const std::string &opening, const std::string &textPattern,
                         const std::string &closing)
{
    const size_t textLength = length * 3 / 4;
    const size_t fixed = opening.size() + closing.size() + 1;
    const std::string text = Repeat(textPattern, textLength > fixed ? textLength - fixed : 0);
    const std::string head = opening + text + closing + ",";
    return head + Repeat(" Caption words", length - head.size());
}

std::string PlainProse(size_t length)
{
    return MakeArgument(length, "", "The quick brown fox jumps over the lazy dog. ", "");
}

std::string QuotedWithEscapes(size_t length)
{
    return MakeArgument(length, "\"", "ab\\tcd\\n", "\"");
}

void ParseArguments(benchmark::State &state, std::string (*makeArgument)(size_t))
{
    const size_t length = static_cast<size_t>(state.range(0));
    const std::string argument = makeArgument(length);
    arena.assign(2 * (length + 16), '\0');

    for (auto _ : state)
    {
        RewindArena();
        const MessageRequest request = ParseMessageArgument(argument.c_str());
        benchmark::DoNotOptimize(request.text);
        benchmark::DoNotOptimize(request.caption);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(argument.size()));
    state.SetComplexityN(static_cast<int64_t>(argument.size()));
}
} // namespace

// The arena: buffers handed out one after another until the next rewind.
char *ObtainHeapBuffer(size_t size)
{
    if (arenaUsed + size > arena.size()) return nullptr;
    char *buffer = arena.data() + arenaUsed;
    arenaUsed += size;
    return buffer;
}

BENCHMARK_CAPTURE(ParseArguments, PlainProse, PlainProse)
    ->RangeMultiplier(2)
    ->Range(16, 32 << 10)
    ->Complexity(benchmark::oN);
BENCHMARK_CAPTURE(ParseArguments, QuotedWithEscapes, QuotedWithEscapes)
    ->RangeMultiplier(2)
    ->Range(16, 32 << 10)
    ->Complexity(benchmark::oN);
