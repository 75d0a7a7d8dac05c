// Finding the windows of another process, for programs that drive tellbox.exe under Wine.
#pragma once

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <string>
#include <vector>

inline std::string ClassName(HWND window)
{
    char name[64] = "";
    GetClassNameA(window, name, sizeof name);
    return name;
}

struct Windows
{
    DWORD processId;
    std::vector<HWND> found;
};

inline BOOL CALLBACK CollectProcessWindow(HWND window, LPARAM context)
{
    auto *windows = reinterpret_cast<Windows *>(context);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == windows->processId && IsWindowVisible(window)) windows->found.push_back(window);
    return TRUE;
}

inline std::vector<HWND> VisibleTopLevelWindows(DWORD processId)
{
    Windows windows{processId, {}};
    EnumWindows(CollectProcessWindow, reinterpret_cast<LPARAM>(&windows));
    return windows.found;
}

// Waits until the process shows a dialog-class window, looking every pollMilliseconds;
// null if the process ends first or 20 s pass.
inline HWND WaitForBox(const PROCESS_INFORMATION &process, DWORD pollMilliseconds = 10)
{
    for (DWORD waited = 0; waited < 20000; waited += pollMilliseconds)
    {
        for (HWND window : VisibleTopLevelWindows(process.dwProcessId))
            if (ClassName(window) == "#32770") return window;
        if (WaitForSingleObject(process.hProcess, pollMilliseconds) == WAIT_OBJECT_0)
            return nullptr;
    }
    return nullptr;
}
