// Test driver that runs inside Wine: starts tellbox.exe with a UTF-16 command line, as
// a Unicode shell does, reads the box back in UTF-16, presses OK and checks the exit
// status. The Windows side of the exact-text promise for any language.
//
//   unicode_driver.exe TELLBOX.EXE CASE [--hold MS]  run one case from unicode_cases.inc;
//                                                   with --hold, bring the box to the
//                                                   front, print "box shown" and wait
//                                                   MS milliseconds before pressing OK
//   unicode_driver.exe TELLBOX.EXE --list            print the case names
//
// Needs a UTF-8 locale on the host (LANG=C.UTF-8): Wine honours the manifest's UTF-8
// code page only then.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "box_windows.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
struct BoxCase
{
    const char *name;
    std::wstring commandLine;
    std::wstring title;
    std::wstring body;
};

#define BOX_CASE(name, commandLine, title, body) {#name, commandLine, title, body},
const BoxCase kCases[] = {
#include "unicode_cases.inc"
};
#undef BOX_CASE

std::wstring WindowTextW(HWND window)
{
    std::vector<wchar_t> text(static_cast<size_t>(GetWindowTextLengthW(window)) + 2, L'\0');
    GetWindowTextW(window, text.data(), static_cast<int>(text.size()));
    return text.data();
}

void CheckText(const std::wstring &actual, const std::wstring &expected, const char *what)
{
    if (actual == expected) return;
    std::printf("FAIL: %s\n  expected (%zu units): %s\n  actual   (%zu units): %s\n", what,
                expected.size(), Escaped(expected).c_str(), actual.size(), Escaped(actual).c_str());
    ++failures;
}

std::wstring Widened(const std::string &path)
{
    std::vector<wchar_t> wide(path.size() + 1, L'\0');
    MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide.data(), static_cast<int>(wide.size()));
    return wide.data();
}

int RunCase(const std::wstring &exe, const BoxCase &c, DWORD holdMilliseconds)
{
    std::vector<wchar_t> commandLine(c.commandLine.begin(), c.commandLine.end());
    commandLine.push_back(L'\0');
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        nullptr, &startup, &process))
    {
        std::printf("FAIL: CreateProcess error %lu\n", GetLastError());
        return 1;
    }

    HWND box = WaitForBox(process);
    Check(box != nullptr, "a box appears");
    HWND okButton = nullptr;
    if (box != nullptr)
    {
        CheckText(WindowTextW(box), c.title, "title");
        const BoxControls controls = ControlsOf(box);
        Check(controls.buttons.size() == 1, "exactly one button");
        if (!controls.buttons.empty()) okButton = controls.buttons[0];
        Check(controls.texts.size() == 1, "one text control");
        if (!controls.texts.empty()) CheckText(WindowTextW(controls.texts[0]), c.body, "body");
        if (holdMilliseconds > 0) HoldForScreenshot(box, holdMilliseconds);
    }
    return FinishCase(c.name, okButton, process);
}
} // namespace

int main(int argc, char **argv)
{
    return DriverMain(argc, argv, kCases,
                      [](const std::string &exe, const BoxCase &c, DWORD holdMilliseconds) {
                          return RunCase(Widened(exe), c, holdMilliseconds);
                      });
}
