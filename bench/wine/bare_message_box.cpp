// The smallest usual program that shows the same box: the C runtime's start-up, then
// MessageBoxA. Tellbox's start-up cost is measured against it.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    return MessageBoxA(nullptr, "Hello", " World", MB_OK | MB_ICONINFORMATION);
}
