// The few Windows names the portable code uses, given meaning on Linux.
// MessageBoxA is implemented over GTK 3; the rest are plain types and values.
#pragma once

#define WINAPI

typedef struct InstanceTag *HINSTANCE;
typedef struct WindowTag *HWND;
typedef char *LPSTR;
typedef const char *LPCSTR;
typedef unsigned int UINT;

enum : UINT
{
    MB_OK = 0x00,
    MB_ICONINFORMATION = 0x40,
};

enum
{
    IDOK = 1,
};

// Shows a modal box and blocks until it is closed; returns IDOK once it was answered,
// or 0 when no box could be shown or it ended unanswered.
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
