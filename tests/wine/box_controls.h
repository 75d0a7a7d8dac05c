// Reading a message box's controls, for programs that check tellbox.exe under Wine.
#pragma once

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "process_windows.h"

#include <string>
#include <vector>

inline std::string WindowText(HWND window)
{
    const LRESULT length = SendMessageA(window, WM_GETTEXTLENGTH, 0, 0);
    std::vector<char> text(static_cast<size_t>(length) + 2, '\0');
    SendMessageA(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
    return text.data();
}

inline BOOL CALLBACK CollectChild(HWND window, LPARAM context)
{
    reinterpret_cast<std::vector<HWND> *>(context)->push_back(window);
    return TRUE;
}

inline bool IsIconControl(HWND control)
{
    return ClassName(control) == "Static" &&
           (GetWindowLongA(control, GWL_STYLE) & SS_TYPEMASK) == SS_ICON;
}

// A box's visible children, sorted into its buttons, icons and text controls.
struct BoxControls
{
    std::vector<HWND> buttons, icons, texts;
};

inline BoxControls ControlsOf(HWND box)
{
    std::vector<HWND> children;
    EnumChildWindows(box, CollectChild, reinterpret_cast<LPARAM>(&children));
    BoxControls controls;
    for (HWND child : children)
    {
        if (!IsWindowVisible(child)) continue;
        if (ClassName(child) == "Button")
            controls.buttons.push_back(child);
        else if (IsIconControl(child))
            controls.icons.push_back(child);
        else if (ClassName(child) == "Static")
            controls.texts.push_back(child);
    }
    return controls;
}
