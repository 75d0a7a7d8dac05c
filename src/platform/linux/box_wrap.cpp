// Finding the paragraphs that wrap at characters, and setting them apart for measuring.
#include "box_wrap.h"

static bool IsLineBreak(char byte)
{
    return byte == '\n' || byte == '\r';
}

static bool IsBlank(char byte)
{
    return byte == ' ' || byte == '\t';
}

Paragraph ParagraphAt(const char *text, int offset)
{
    int start = offset;
    while (start > 0 && !IsLineBreak(text[start - 1]))
        --start;
    if (start > 0 && start == offset && text[start - 1] == '\r' && text[start] == '\n')
        start = ParagraphAt(text, start - 1).start; // the \n of a \r\n pair

    int end = start, run = 0;
    bool longRun = false;
    for (; text[end] != '\0' && !IsLineBreak(text[end]); ++end)
    {
        run = IsBlank(text[end]) ? 0 : run + 1;
        longRun = longRun || run > kLongestWordBytes;
    }
    if (text[end] == '\r' && text[end + 1] == '\n')
        end += 2;
    else if (text[end] != '\0')
        ++end;
    return Paragraph{start, end, longRun};
}

MeasuredParts SplitForMeasuring(const char *text, int length)
{
    MeasuredParts parts;
    for (int offset = 0; offset < length;)
    {
        const Paragraph paragraph = ParagraphAt(text, offset);
        const int end = paragraph.end < length ? paragraph.end : length;
        (paragraph.wrapsAtCharacters ? parts.wrapAtCharacters : parts.wrapAtWords)
            .append(text + offset, static_cast<size_t>(end - offset));
        offset = end;
    }
    return parts;
}
