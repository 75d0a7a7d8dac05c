// The entry: usage when there is nothing to say, otherwise parse and show.
#include "tellbox.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR argument, int)
{
    if (argument[0] == '\0') return ShowUsage();

    const MessageRequest request = ParseMessageArgument(argument);
    if (request.text == nullptr)
        return 0; // out of memory: no box, the same status as a box that could not be shown
    return ShowMessageRequest(request);
}
