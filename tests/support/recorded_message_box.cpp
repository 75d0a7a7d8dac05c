// MessageBoxA for tests: nothing is shown, every call is kept.
#include "recorded_message_box.h"

namespace
{
int nextResult = IDOK;
std::vector<recorded_message_box::Box> boxes;
} // namespace

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    boxes.push_back({owner, text != nullptr ? text : "", caption != nullptr ? caption : "",
                     caption == nullptr, type});
    return nextResult;
}

namespace recorded_message_box
{
void ReturnResult(int result)
{
    nextResult = result;
}

const std::vector<Box> &Boxes()
{
    return boxes;
}

void Reset()
{
    boxes.clear();
    nextResult = IDOK;
}
} // namespace recorded_message_box
