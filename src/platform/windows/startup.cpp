// The program's own start-up, in place of the C runtime's: cut the command-line
// tail, run WinMain on it and end the process with its result.
#include "argument_string.h"
#include "tellbox.h"

// The linker's symbol for the start of this image: the instance handle, without a call.
extern "C" IMAGE_DOS_HEADER __ImageBase;

extern "C" void WinMainCRTStartup()
{
    // WinMain's argument is writable by convention; this program only reads it.
    LPSTR argument = const_cast<LPSTR>(GetArgumentString(GetCommandLineA()));
    HINSTANCE instance = reinterpret_cast<HINSTANCE>(&__ImageBase);
    ExitProcess(static_cast<UINT>(WinMain(instance, nullptr, argument, SW_SHOWDEFAULT)));
}
