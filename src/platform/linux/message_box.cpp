// MessageBoxA on Linux: the GTK box's end as a Windows result, IDOK once it was
// answered, else 0 with one line on stderr that says why.
#include "message_box.h"

#include "platform.h"

#include <stdio.h>

static bool boxAskedFor = false;

bool BoxWasAskedFor()
{
    return boxAskedFor;
}

int MessageBoxA(HWND, LPCSTR text, LPCSTR caption, UINT)
{
    boxAskedFor = true;
    switch (ShowGtkBox(text, caption))
    {
    case BoxEnd::Answered:
        return IDOK;
    case BoxEnd::NoDisplay:
        fputs("tellbox: cannot open the display\n", stderr);
        return 0;
    case BoxEnd::WindowDestroyed:
        fputs("tellbox: the box's window was destroyed before it was answered\n", stderr);
        return 0;
    }
    return 0;
}
