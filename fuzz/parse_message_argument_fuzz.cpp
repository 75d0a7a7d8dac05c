// Fuzzes the argument parser. For every argument it checks what must hold of the text and
// caption whatever the bytes are, and traps on the first property that fails:
//
//   - both buffers are argument length + 10 bytes and NUL-terminated inside that size;
//   - the argument is left unchanged, and neither result is longer than it;
//   - the caption is a suffix of the argument: the bytes after the separating comma;
//   - every text byte is a byte of the argument, or a line feed or tab from an escape;
//   - each escape turns two bytes into one, and no escape survives into the text;
//   - a text made of ordinary bytes comes back unchanged, in either form;
//   - a heap that refuses the first or second buffer gives no request at all.
//
// The separating comma is found from quotes and commas alone: an escape is a backslash
// and a letter, so it can never hide the closing quote or the comma.
#include "message_request.h"

#include "exact_input.h"
#include "test_heap.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace
{
const size_t kBufferSlack = 10;

// Stops the run on a failed property; libFuzzer keeps the input that caused it.
void Require(bool holds)
{
    if (!holds) __builtin_trap();
}

bool IsEscapeLetter(char byte)
{
    return byte == 'n' || byte == 'r' || byte == 't';
}

bool IsLineFeedOrTab(char byte)
{
    return byte == '\n' || byte == '\t';
}

// Backslashes directly followed by n, r or t.
size_t CountEscapes(const std::string &bytes)
{
    size_t count = 0;
    for (size_t i = 0; i + 1 < bytes.size(); ++i)
        if (bytes[i] == '\\' && IsEscapeLetter(bytes[i + 1])) ++count;
    return count;
}

size_t CountLineFeedsAndTabs(const std::string &bytes)
{
    size_t count = 0;
    for (char byte : bytes)
        if (IsLineFeedOrTab(byte)) ++count;
    return count;
}

bool IsSuffix(const std::string &tail, const std::string &whole)
{
    return tail.size() <= whole.size() &&
           whole.compare(whole.size() - tail.size(), tail.size(), tail) == 0;
}

bool HasByteFrom(const std::string &bytes, const char *set)
{
    return bytes.find_first_of(set) != std::string::npos;
}

// Where the text comes from and what the caption must be, by quotes and commas alone.
struct Fields
{
    std::string textSource; // the bytes the text is decoded from
    char stop;              // the byte that ends the text, so never part of it
    std::string caption;    // the bytes after the separating comma, or nothing
};

Fields SplitAtQuotesAndComma(const std::string &argument)
{
    const size_t npos = std::string::npos;
    if (argument[0] == '"')
    {
        const size_t quote = argument.find('"', 1);
        const size_t comma = quote == npos ? npos : argument.find(',', quote + 1);
        const size_t textEnd = quote == npos ? argument.size() : quote;
        return Fields{argument.substr(1, textEnd - 1), '"',
                      comma == npos ? std::string() : argument.substr(comma + 1)};
    }
    const size_t comma = argument.find(',');
    return Fields{argument.substr(0, comma), ',',
                  comma == npos ? std::string() : argument.substr(comma + 1)};
}

// Writes line feeds and tabs as escapes; every other byte stands for itself.
std::string EscapeLineFeedsAndTabs(const std::string &text)
{
    std::string escaped;
    for (char byte : text)
        escaped += byte == '\n' ? "\\n" : byte == '\t' ? "\\t" : std::string(1, byte);
    return escaped;
}

struct Result
{
    std::string text;
    std::string caption;
};

// Parses bytes from an exact-size buffer and checks the buffers and the argument itself.
Result ParseAndCheckBuffers(const std::string &bytes)
{
    ExactInput argument(bytes.data(), bytes.size());
    const MessageRequest request = ParseMessageArgument(argument.Bytes());

    Require(request.text != nullptr && request.caption != nullptr);
    const std::vector<test_heap::Buffer> &buffers = test_heap::Buffers();
    Require(buffers.size() == 2);
    Require(request.text == buffers[0].bytes || request.text == buffers[1].bytes);
    Require(request.caption == buffers[0].bytes || request.caption == buffers[1].bytes);
    Require(request.text != request.caption);
    for (const test_heap::Buffer &buffer : buffers)
    {
        Require(buffer.size == bytes.size() + kBufferSlack);
        Require(std::memchr(buffer.bytes, '\0', buffer.size) != nullptr);
    }
    Require(std::string(argument.Bytes()) == bytes);

    Result result{request.text, request.caption};
    test_heap::Reset();
    return result;
}

void CheckTextAndCaption(const std::string &argument, const Result &result)
{
    Require(result.text.size() <= argument.size());
    Require(result.caption.size() <= argument.size());
    Require(IsSuffix(result.caption, argument));

    bool inArgument[256] = {};
    for (char byte : argument)
        inArgument[static_cast<unsigned char>(byte)] = true;
    for (char byte : result.text)
        Require(inArgument[static_cast<unsigned char>(byte)] || IsLineFeedOrTab(byte));

    const Fields fields = SplitAtQuotesAndComma(argument);
    Require(result.caption == fields.caption);
    Require(result.text.find(fields.stop) == std::string::npos);

    // Each escape is two bytes of the source and one line feed or tab in the text.
    const size_t escapes = CountEscapes(fields.textSource);
    Require(fields.textSource.size() - result.text.size() == escapes);
    Require(CountLineFeedsAndTabs(result.text) ==
            CountLineFeedsAndTabs(fields.textSource) + escapes);
    Require(CountEscapes(result.text) == 0);
    if (fields.textSource.find('\\') == std::string::npos)
        Require(result.text == fields.textSource);

    if (!HasByteFrom(argument, "\",\\"))
    {
        Require(result.text == argument);
        Require(result.caption.empty());
    }
}

// A text with no quote and no escape in it, written with its line feeds and tabs escaped,
// must come back exactly, quoted or plain; the caption after it comes back verbatim.
void CheckEscapedTextComesBack(const std::string &text)
{
    if (HasByteFrom(text, "\"") || CountEscapes(text) != 0) return;
    const std::string escaped = EscapeLineFeedsAndTabs(text);

    const std::string quoted = "\"" + escaped + "\" dropped," + text;
    const Result fromQuoted = ParseAndCheckBuffers(quoted);
    CheckTextAndCaption(quoted, fromQuoted);
    Require(fromQuoted.text == text);
    Require(fromQuoted.caption == text);

    if (HasByteFrom(text, ",")) return;
    const std::string plain = escaped + "," + text;
    const Result fromPlain = ParseAndCheckBuffers(plain);
    CheckTextAndCaption(plain, fromPlain);
    Require(fromPlain.text == text);
    Require(fromPlain.caption == text);
}

// Whichever buffer the heap refuses, there is no request and nothing is written.
void CheckRefusedHeap(const std::string &bytes)
{
    for (int grants = 0; grants <= 1; ++grants)
    {
        ExactInput argument(bytes.data(), bytes.size());
        test_heap::FailAfter(grants);
        const MessageRequest request = ParseMessageArgument(argument.Bytes());
        Require(request.text == nullptr && request.caption == nullptr);
        Require(std::string(argument.Bytes()) == bytes);
        test_heap::Reset();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const ExactInput input(data, size);
    if (input.Length() == 0) return 0; // the entry never passes an empty argument
    const std::string argument(input.Bytes(), input.Length());

    CheckTextAndCaption(argument, ParseAndCheckBuffers(argument));
    CheckEscapedTextComesBack(argument);
    CheckRefusedHeap(argument);
    return 0;
}
