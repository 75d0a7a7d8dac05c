// The one line each way a box can end leaves on stderr.
#include "box_end.h"

#include <signal.h>
#include <string.h>
#include <unistd.h>

struct EndLine
{
    BoxEnd end;
    const char *line;
};

static const EndLine kLines[] = {
    {BoxEnd::OutOfMemory, "tellbox: out of memory\n"},
    {BoxEnd::NoDisplay,
     "tellbox: no display to show the box on: set DISPLAY (X) or WAYLAND_DISPLAY\n"},
    {BoxEnd::DisplayRefused, "tellbox: cannot open the display: check that it runs and that "
                             "this user may use it (for X, the cookie in XAUTHORITY)\n"},
    {BoxEnd::DisplaySilent, "tellbox: the display does not answer (waited 60 seconds)\n"},
    {BoxEnd::LostDisplay, "tellbox: lost the connection to the display\n"},
    {BoxEnd::DisplayError, "tellbox: the X server refused a request of the box\n"},
    {BoxEnd::LostCompositor, "tellbox: lost the connection to the Wayland compositor\n"},
    {BoxEnd::WindowDestroyed, "tellbox: the box's window was destroyed before it was answered\n"},
    {BoxEnd::TooManyFiles,
     "tellbox: too many open files to show the box: raise the limit (ulimit -n)\n"},
};

static_assert(kDisplayWaitSeconds == 60, "the line for BoxEnd::DisplaySilent names the wait");

// write(2), not stdio: this may run in a signal handler or with the heap exhausted.
// Should stderr fail, there is nowhere else to say it.
static bool Say(const char *words, size_t length)
{
    return write(STDERR_FILENO, words, length) == static_cast<ssize_t>(length);
}

void SayHowBoxEnded(BoxEnd end, const char *detail)
{
    for (const EndLine &entry : kLines)
    {
        if (entry.end != end) continue;
        const size_t length = strlen(entry.line);
        if (detail == nullptr || *detail == '\0')
        {
            Say(entry.line, length);
            return;
        }
        if (Say(entry.line, length - 1) && Say(": ", 2) && Say(detail, strlen(detail)))
            Say("\n", 1);
    }
}

int ExitStatusFor(BoxEnd end)
{
    return end == BoxEnd::Answered ? 0 : 1;
}

// The end begun, plus one; 0 while none has begun. Read in signal handlers.
static volatile sig_atomic_t begun = 0;

bool BeginEnd(BoxEnd end)
{
    if (begun != 0) return false;
    begun = static_cast<sig_atomic_t>(static_cast<int>(end) + 1);
    return true;
}

bool EndHasBegun()
{
    return begun != 0;
}

void EndProcess(BoxEnd end, const char *detail)
{
    if (begun != 0 && static_cast<BoxEnd>(begun - 1) != end)
    {
        end = static_cast<BoxEnd>(begun - 1);
        detail = nullptr;
    }
    SayHowBoxEnded(end, detail);
    _exit(ExitStatusFor(end));
}
