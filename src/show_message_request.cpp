// The message box itself: one OK button, the information icon, no owner.
#include "tellbox.h"

int ShowMessageRequest(MessageRequest request)
{
    return MessageBoxA(nullptr, request.text, request.caption, MB_OK | MB_ICONINFORMATION);
}
