// The argument parser: message text, one separating comma, then the caption.
//
//   "text, with commas", caption      quoted form: the text runs to the closing quote,
//                                     bytes between that quote and the comma are dropped
//   text, caption                     plain form: the text runs to the first comma
//
// Inside the text \n and \r give a line feed and \t a tab; any other backslash is kept.
// The caption is everything after the comma, byte for byte. Nothing is trimmed.
#include "message_request.h"

#include "byte_count.h"
#include "heap.h"

// Room beyond the argument's own length for each result buffer.
static const size_t kBufferSlack = 10;

// Appends the byte or escape at cursor to out; returns where reading goes on.
static const char *TakeTextByte(const char *cursor, char *&out)
{
    if (cursor[0] == '\\')
    {
        if (cursor[1] == 'n' || cursor[1] == 'r')
        {
            *out++ = '\n';
            return cursor + 2;
        }
        if (cursor[1] == 't')
        {
            *out++ = '\t';
            return cursor + 2;
        }
    }
    *out++ = *cursor;
    return cursor + 1;
}

// Copies the text field up to (not including) stop or the end; returns the byte that ended it.
static const char *TakeText(const char *cursor, char stop, char *out)
{
    while (*cursor != '\0' && *cursor != stop)
        cursor = TakeTextByte(cursor, out);
    *out = '\0';
    return cursor;
}

static const char *SkipToComma(const char *cursor)
{
    while (*cursor != '\0' && *cursor != ',')
        ++cursor;
    return cursor;
}

static void CopyCaption(const char *cursor, char *out)
{
    while (*cursor != '\0')
        *out++ = *cursor++;
    *out = '\0';
}

MessageRequest ParseMessageArgument(const char *argument)
{
    const size_t size = CountBytes(argument) + kBufferSlack;
    MessageRequest request = {ObtainHeapBuffer(size), ObtainHeapBuffer(size)};
    if (request.text == nullptr || request.caption == nullptr)
        return MessageRequest{nullptr, nullptr};
    request.caption[0] = '\0';

    const char *cursor;
    if (argument[0] == '"')
    {
        cursor = TakeText(argument + 1, '"', request.text);
        if (*cursor == '"') cursor = SkipToComma(cursor + 1);
    }
    else
    {
        cursor = TakeText(argument, ',', request.text);
    }

    if (*cursor == ',') CopyCaption(cursor + 1, request.caption);
    return request;
}
