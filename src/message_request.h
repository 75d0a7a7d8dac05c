// The parsed message: body and title, each in a heap buffer of its own.
#pragma once

struct MessageRequest
{
    char *text;    // the box's body
    char *caption; // the box's title; empty, never absent, when there is none
};

// Splits the argument string into message text and caption. Both buffers come
// from the heap and are never released; if the heap refuses either of them,
// both fields are null and there is nothing to show.
MessageRequest ParseMessageArgument(const char *argument);
