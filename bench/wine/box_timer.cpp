// Times a program under Wine from CreateProcess until its message box is on screen,
// then presses OK. One warm-up run, then RUNS measured runs; prints each and the median.
//
//   box_timer.exe RUNS LABEL PROGRAM [WORD...]
//
// The command line is PROGRAM in quotes followed by the words, joined by single blanks.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "../../tests/wine/box_windows.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
double Milliseconds(LARGE_INTEGER from, LARGE_INTEGER to)
{
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return 1000.0 * static_cast<double>(to.QuadPart - from.QuadPart) /
           static_cast<double>(frequency.QuadPart);
}

// Milliseconds from CreateProcess to a visible box, or -1 when no box came.
double TimeOneBox(std::string commandLine)
{
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    LARGE_INTEGER start, shown;
    QueryPerformanceCounter(&start);
    if (!CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
        return -1;
    HWND box = WaitForBox(process, 1);
    QueryPerformanceCounter(&shown);
    if (box != nullptr) PostMessageA(box, WM_COMMAND, IDOK, 0);
    if (WaitForSingleObject(process.hProcess, 10000) != WAIT_OBJECT_0)
        TerminateProcess(process.hProcess, 1);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return box != nullptr ? Milliseconds(start, shown) : -1;
}
} // namespace

int main(int argc, char **argv)
{
    if (argc < 4)
    {
        std::fprintf(stderr, "usage: box_timer RUNS LABEL PROGRAM [WORD...]\n");
        return 2;
    }
    const int runs = std::atoi(argv[1]);
    std::string commandLine = std::string("\"") + argv[3] + "\"";
    for (int i = 4; i < argc; ++i)
        commandLine += std::string(" ") + argv[i];

    TimeOneBox(commandLine);
    std::vector<double> times;
    for (int run = 0; run < runs; ++run)
    {
        const double time = TimeOneBox(commandLine);
        if (time < 0)
        {
            std::printf("%s: no box appeared\n", argv[2]);
            return 1;
        }
        times.push_back(time);
    }
    std::sort(times.begin(), times.end());
    std::printf("%s: median %.1f ms, min %.1f, max %.1f over %d runs\n", argv[2],
                times[times.size() / 2], times.front(), times.back(), runs);
    return 0;
}
