// Test helper that runs inside Wine: starts a command line (cmd.exe with a batch file,
// wscript.exe with a script, ...), and answers every message box that the command
// shows meanwhile, itself or through any program it starts: it reports what the box
// holds, presses OK and waits for the box's process to end. Boxes of other processes
// (other tests in the same Wine prefix) are left alone.
//
//   box_watcher.exe COMMAND-FILE REPORT-FILE
//
// COMMAND-FILE holds the command line to start, as it is (a final line break is
// dropped); a Unix path is fine, as Wine sees the Unix root as drive Z:. The command's
// standard output is a pipe that only this program reads; its input and error output
// are this program's. The report, written to REPORT-FILE and nowhere else, has one line
// for each thing seen, in the order seen:
//
//   output<TAB>BYTES     what the command printed since the last output line
//   box<TAB>PROCESS<TAB>TITLE<TAB>TEXTS<TAB>BUTTONS
//   status<TAB>STATUS
//   exit<TAB>STATUS
//
// Before a box's line comes everything the command printed before the box appeared (the
// pipe is emptied first); what it prints once the box is closed comes after. Each box
// has a "box" line, written before OK is pressed, and a "status" line once its process
// has ended; "exit" is the command's own, last. PROCESS is the file name of the box's
// program; TEXTS and BUTTONS are the texts of its text controls and buttons, each
// joined by "|"; STATUS is an exit status, or "running" when the process did not end
// within 10 s. Bytes other than printable ASCII, backslashes and "|" are written as
// \xNN. The watcher exits with 0 once the command has ended, and with 1 if it still
// runs after 50 s.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "box_windows.h"

#include <tlhelp32.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace
{
const DWORD kPollMilliseconds = 10;
const DWORD kProcessEndMilliseconds = 10000;
const DWORD kCommandMilliseconds = 50000;

bool ReadCommandLine(const char *path, std::string &commandLine)
{
    FILE *file = std::fopen(path, "rb");
    if (file == nullptr) return false;
    char chunk[4096];
    size_t read;
    while ((read = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        commandLine.append(chunk, read);
    std::fclose(file);
    while (!commandLine.empty() && (commandLine.back() == '\n' || commandLine.back() == '\r'))
        commandLine.pop_back();
    return true;
}

// Whether the process is the command or was started by it, directly or not.
bool IsStartedBy(DWORD processId, DWORD commandId)
{
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return false;
    std::map<DWORD, DWORD> parents;
    PROCESSENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry))
        parents[entry.th32ProcessID] = entry.th32ParentProcessID;
    CloseHandle(snapshot);
    for (size_t depth = 0; depth < parents.size() && processId != 0; ++depth)
    {
        if (processId == commandId) return true;
        const auto parent = parents.find(processId);
        processId = parent == parents.end() ? 0 : parent->second;
    }
    return false;
}

std::vector<HWND> VisibleDialogsOf(DWORD commandId)
{
    return TopLevelWindowsWhere([commandId](HWND window) {
        return IsWindowVisible(window) && IsDialog(window) &&
               IsStartedBy(ProcessOf(window), commandId);
    });
}

// Writes what the command has printed so far, as one output line.
void ReportOutput(HANDLE output, FILE *report)
{
    std::string printed;
    DWORD available = 0;
    while (PeekNamedPipe(output, nullptr, 0, nullptr, &available, nullptr) && available > 0)
    {
        std::string chunk(available, '\0');
        DWORD read = 0;
        if (!ReadFile(output, &chunk[0], available, &read, nullptr) || read == 0) break;
        printed.append(chunk, 0, read);
    }
    if (!printed.empty()) std::fprintf(report, "output\t%s\n", Escaped(printed).c_str());
}

std::string FileNameOf(HANDLE process)
{
    char path[MAX_PATH] = "";
    DWORD size = sizeof path;
    if (!QueryFullProcessImageNameA(process, 0, path, &size)) return "?";
    const std::string full = path;
    return full.substr(full.find_last_of("\\/") + 1);
}

std::string StatusAfter(HANDLE process, DWORD milliseconds)
{
    if (process == nullptr || WaitForSingleObject(process, milliseconds) != WAIT_OBJECT_0)
        return "running";
    DWORD status = 0;
    GetExitCodeProcess(process, &status);
    return std::to_string(status);
}

HWND OkButtonOf(const std::vector<HWND> &buttons)
{
    for (HWND button : buttons)
        if (GetDlgCtrlID(button) == IDOK) return button;
    return buttons.size() == 1 ? buttons[0] : nullptr;
}

// Reports the box, presses OK, waits for the box and then its process to end and
// reports the process's status.
void AnswerBox(HWND box, FILE *report)
{
    HANDLE process =
        OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, ProcessOf(box));

    const BoxControls controls = ControlsOf(box);
    std::string texts, buttons;
    for (HWND text : controls.texts)
        texts += (texts.empty() ? "" : "|") + Escaped(WindowText(text));
    for (HWND button : controls.buttons)
        buttons += (buttons.empty() ? "" : "|") + Escaped(WindowText(button));
    const std::string title = Escaped(WindowText(box));
    const std::string program = process != nullptr ? FileNameOf(process) : "?";

    std::fprintf(report, "box\t%s\t%s\t%s\t%s\n", Escaped(program).c_str(), title.c_str(),
                 texts.c_str(), buttons.c_str());
    std::fflush(report);

    HWND ok = OkButtonOf(controls.buttons);
    if (ok != nullptr)
        PostMessageA(ok, BM_CLICK, 0, 0);
    else
        PostMessageA(box, WM_CLOSE, 0, 0);
    for (DWORD waited = 0; IsWindow(box) && waited < kProcessEndMilliseconds;
         waited += kPollMilliseconds)
        Sleep(kPollMilliseconds);

    std::fprintf(report, "status\t%s\n", StatusAfter(process, kProcessEndMilliseconds).c_str());
    std::fflush(report);
    if (process != nullptr) CloseHandle(process);
}

// Starts the command with its standard output on a new pipe; the read end, or null.
HANDLE StartCommand(std::string commandLine, PROCESS_INFORMATION &command)
{
    SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
    HANDLE outputRead = nullptr, outputWrite = nullptr;
    if (!CreatePipe(&outputRead, &outputWrite, &inherited, 0)) return nullptr;
    SetHandleInformation(outputRead, HANDLE_FLAG_INHERIT, 0);

    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = outputWrite;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    for (HANDLE handle : {startup.hStdInput, startup.hStdError})
        SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    std::vector<char> line(commandLine.begin(), commandLine.end());
    line.push_back('\0');
    const BOOL started = CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                        nullptr, &startup, &command);
    CloseHandle(outputWrite);
    if (started) return outputRead;
    CloseHandle(outputRead);
    return nullptr;
}
} // namespace

int main(int argc, char **argv)
{
    std::string commandLine;
    if (argc != 3 || !ReadCommandLine(argv[1], commandLine))
    {
        std::fprintf(stderr, "usage: box_watcher COMMAND-FILE REPORT-FILE\n");
        return 2;
    }
    FILE *report = std::fopen(argv[2], "wb");
    if (report == nullptr)
    {
        std::fprintf(stderr, "box_watcher: cannot write %s\n", argv[2]);
        return 2;
    }
    PROCESS_INFORMATION command = {};
    HANDLE output = StartCommand(commandLine, command);
    if (output == nullptr)
    {
        std::fprintf(stderr, "box_watcher: cannot start the command: error %lu\n", GetLastError());
        return 2;
    }

    const DWORD start = GetTickCount();
    while (GetTickCount() - start < kCommandMilliseconds)
    {
        ReportOutput(output, report);
        const std::vector<HWND> dialogs = VisibleDialogsOf(command.dwProcessId);
        if (!dialogs.empty())
        {
            ReportOutput(output, report);
            AnswerBox(dialogs.front(), report);
            continue;
        }
        if (WaitForSingleObject(command.hProcess, kPollMilliseconds) == WAIT_OBJECT_0)
        {
            ReportOutput(output, report);
            std::fprintf(report, "exit\t%s\n", StatusAfter(command.hProcess, 0).c_str());
            std::fclose(report);
            return 0;
        }
    }
    ReportOutput(output, report);
    std::fprintf(report, "exit\trunning\n");
    std::fclose(report);
    TerminateProcess(command.hProcess, 99);
    return 1;
}
