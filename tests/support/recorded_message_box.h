// A MessageBoxA for tests: records every box asked for and returns a chosen result.
#pragma once

#include "platform.h"

#include <string>
#include <vector>

namespace recorded_message_box
{
struct Box
{
    HWND owner;
    std::string text;
    std::string caption;
    bool captionWasNull;
    UINT type;
};

// What the next boxes return.
void ReturnResult(int result);

const std::vector<Box> &Boxes();

void Reset();
} // namespace recorded_message_box
