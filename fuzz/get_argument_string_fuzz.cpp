// Fuzzes the command-line tail. For every command line it checks, and traps on the first
// failure, that the tail:
//
//   - points into the command line itself (a suffix of it, not a copy), which is unchanged;
//   - starts with neither a blank nor a tab;
//   - does not depend on the blanks and tabs before the program name;
//   - lies past the program name: after an unquoted name's first blank or tab, after a
//     quoted name's closing quote, and is the end of the line when the name never ends,
//     with only blanks and tabs between the name and the tail.
#include "argument_string.h"

#include "exact_input.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace
{
// Stops the run on a failed property; libFuzzer keeps the input that caused it.
void Require(bool holds)
{
    if (!holds) __builtin_trap();
}

bool IsBlank(char byte)
{
    return byte == ' ' || byte == '\t';
}

// The first position at or after `at` that holds neither a blank nor a tab.
size_t SkipBlanksFrom(const std::string &line, size_t at)
{
    const size_t found = line.find_first_not_of(" \t", at);
    return found == std::string::npos ? line.size() : found;
}

// Where an unquoted program name stops: its first blank or tab.
size_t FindBlankFrom(const std::string &line, size_t at)
{
    const size_t found = line.find_first_of(" \t", at);
    return found == std::string::npos ? line.size() : found;
}

// Where the tail must start, given where the name starts and where it ends (npos: never).
size_t TailAfterName(const std::string &line, size_t nameEnd)
{
    return nameEnd == std::string::npos ? line.size() : SkipBlanksFrom(line, nameEnd);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const ExactInput input(data, size);
    const char *line = input.Bytes();
    const std::string bytes(line, input.Length());

    const char *tail = GetArgumentString(line);

    Require(tail >= line && tail <= line + bytes.size());
    Require(!IsBlank(*tail));
    Require(std::string(line) == bytes);
    const size_t at = static_cast<size_t>(tail - line);

    const size_t nameStart = SkipBlanksFrom(bytes, 0);
    Require(GetArgumentString(line + nameStart) == tail);
    if (nameStart == bytes.size())
    {
        Require(at == bytes.size());
        return 0;
    }
    Require(at > nameStart);

    if (bytes[nameStart] == '"')
    {
        const size_t closingQuote = bytes.find('"', nameStart + 1);
        const size_t nameEnd = closingQuote == std::string::npos ? closingQuote : closingQuote + 1;
        Require(at == TailAfterName(bytes, nameEnd));
    }
    else
    {
        const size_t firstBlank = FindBlankFrom(bytes, nameStart);
        if (nameStart == 0 && firstBlank < bytes.size()) Require(at > firstBlank);
        Require(at == TailAfterName(bytes, firstBlank));
    }
    return 0;
}
