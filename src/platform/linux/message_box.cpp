// MessageBoxA on Linux: a GTK box on the screen, or the same box printed for --help.
#include "message_box.h"

#include "platform.h"

#include <stdio.h>

static bool boxesGoToStdout = false;

void SendBoxesToStdout()
{
    boxesGoToStdout = true;
}

static void PrintLine(const char *bytes)
{
    for (; *bytes != '\0'; ++bytes)
        putchar(*bytes == '\r' ? '\n' : *bytes);
    putchar('\n');
}

static int PrintBox(const char *text, const char *caption)
{
    PrintLine(caption);
    PrintLine(text);
    return IDOK;
}

int MessageBoxA(HWND, LPCSTR text, LPCSTR caption, UINT)
{
    return boxesGoToStdout ? PrintBox(text, caption) : ShowGtkBox(text, caption);
}
