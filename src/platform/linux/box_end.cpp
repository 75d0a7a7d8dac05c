// The one line each way a box can end leaves on stderr.
#include "box_end.h"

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
    {BoxEnd::DisplaySilent, "tellbox: the display does not answer (waited 30 seconds)\n"},
    {BoxEnd::LostDisplay, "tellbox: lost the connection to the display\n"},
    {BoxEnd::LostCompositor, "tellbox: lost the connection to the Wayland compositor\n"},
    {BoxEnd::WindowDestroyed, "tellbox: the box's window was destroyed before it was answered\n"},
};

static_assert(kDisplayWaitSeconds == 30, "the line for BoxEnd::DisplaySilent names the wait");

void SayHowBoxEnded(BoxEnd end)
{
    for (const EndLine &entry : kLines)
    {
        if (entry.end != end) continue;
        // write(2), not stdio: this may run in a signal handler or with the heap exhausted.
        // Should stderr fail, there is nowhere else to say it.
        if (write(STDERR_FILENO, entry.line, strlen(entry.line)) < 0) return;
    }
}

int ExitStatusFor(BoxEnd end)
{
    return end == BoxEnd::Answered ? 0 : 1;
}

void EndProcess(BoxEnd end)
{
    SayHowBoxEnded(end);
    _exit(ExitStatusFor(end));
}
