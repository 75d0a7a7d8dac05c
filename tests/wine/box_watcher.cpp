// Test helper that runs inside Wine: starts a command line (cmd.exe with a batch file,
// wscript.exe with a script, ...), and answers every message box that the command
// shows meanwhile, itself or through any program it starts: it prints what the box
// holds, presses OK and waits for the box's process to end. Boxes of other processes
// (other tests in the same Wine prefix) are left alone.
//
//   box_watcher.exe COMMAND-FILE
//
// COMMAND-FILE holds the command line to start, as it is (a final line break is
// dropped); a Unix path is fine, as Wine sees the Unix root as drive Z:. The command
// gets this program's standard handles, so what it prints comes out here too, mixed
// with these lines: for each box, in the order they appeared, one line before OK is
// pressed and one once its process has ended; last, one for the command itself:
//
//   box<TAB>PROCESS<TAB>TITLE<TAB>TEXTS<TAB>BUTTONS
//   status<TAB>STATUS
//   exit<TAB>STATUS
//
// PROCESS is the file name of the box's program; TEXTS and BUTTONS are the texts of
// its text controls and buttons, each joined by "|"; STATUS is an exit status, or
// "running" when the process did not end within 10 s. Bytes other than printable
// ASCII, backslashes and "|" are written as \xNN. The watcher exits with 0 once the
// command has ended, and with 1 if it still runs after 50 s.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "box_controls.h"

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

std::string Escaped(const std::string &bytes)
{
    std::string out;
    for (unsigned char byte : bytes)
    {
        char hex[8];
        if (byte >= 0x20 && byte < 0x7f && byte != '\\' && byte != '|')
            out += static_cast<char>(byte);
        else
            std::snprintf(hex, sizeof hex, "\\x%02x", byte), out += hex;
    }
    return out;
}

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

struct Dialogs
{
    DWORD commandId;
    std::vector<HWND> found;
};

BOOL CALLBACK CollectDialog(HWND window, LPARAM context)
{
    auto *dialogs = reinterpret_cast<Dialogs *>(context);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (IsWindowVisible(window) && ClassName(window) == "#32770" &&
        IsStartedBy(owner, dialogs->commandId))
        dialogs->found.push_back(window);
    return TRUE;
}

std::vector<HWND> VisibleDialogsOf(DWORD commandId)
{
    Dialogs dialogs{commandId, {}};
    EnumWindows(CollectDialog, reinterpret_cast<LPARAM>(&dialogs));
    return dialogs.found;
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

// Prints the box, presses OK, waits for the box and then its process to end and
// prints the process's status.
void AnswerBox(HWND box)
{
    DWORD processId = 0;
    GetWindowThreadProcessId(box, &processId);
    HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);

    const BoxControls controls = ControlsOf(box);
    std::string texts, buttons;
    for (HWND text : controls.texts)
        texts += (texts.empty() ? "" : "|") + Escaped(WindowText(text));
    for (HWND button : controls.buttons)
        buttons += (buttons.empty() ? "" : "|") + Escaped(WindowText(button));
    const std::string title = Escaped(WindowText(box));
    const std::string program = process != nullptr ? FileNameOf(process) : "?";

    std::printf("box\t%s\t%s\t%s\t%s\n", Escaped(program).c_str(), title.c_str(), texts.c_str(),
                buttons.c_str());
    std::fflush(stdout);

    HWND ok = OkButtonOf(controls.buttons);
    if (ok != nullptr)
        PostMessageA(ok, BM_CLICK, 0, 0);
    else
        PostMessageA(box, WM_CLOSE, 0, 0);
    for (DWORD waited = 0; IsWindow(box) && waited < kProcessEndMilliseconds;
         waited += kPollMilliseconds)
        Sleep(kPollMilliseconds);

    std::printf("status\t%s\n", StatusAfter(process, kProcessEndMilliseconds).c_str());
    std::fflush(stdout);
    if (process != nullptr) CloseHandle(process);
}
} // namespace

int main(int argc, char **argv)
{
    std::string commandLine;
    if (argc != 2 || !ReadCommandLine(argv[1], commandLine))
    {
        std::fprintf(stderr, "usage: box_watcher COMMAND-FILE\n");
        return 2;
    }

    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    for (HANDLE handle : {startup.hStdInput, startup.hStdOutput, startup.hStdError})
        SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    std::vector<char> line(commandLine.begin(), commandLine.end());
    line.push_back('\0');
    PROCESS_INFORMATION command = {};
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                        &command))
    {
        std::fprintf(stderr, "box_watcher: cannot start the command: error %lu\n", GetLastError());
        return 2;
    }
    std::fflush(stdout);

    const DWORD start = GetTickCount();
    while (GetTickCount() - start < kCommandMilliseconds)
    {
        const std::vector<HWND> dialogs = VisibleDialogsOf(command.dwProcessId);
        if (!dialogs.empty())
        {
            AnswerBox(dialogs.front());
            continue;
        }
        if (WaitForSingleObject(command.hProcess, kPollMilliseconds) == WAIT_OBJECT_0)
        {
            std::printf("exit\t%s\n", StatusAfter(command.hProcess, 0).c_str());
            return 0;
        }
    }
    std::printf("exit\trunning\n");
    TerminateProcess(command.hProcess, 99);
    return 1;
}
