// The usage box: the program's only help.
#include "tellbox.h"
#include "usage_text.h"

int ShowUsage()
{
    return MessageBoxA(nullptr, kUsageText, kUsageCaption, MB_OK | MB_ICONINFORMATION);
}
