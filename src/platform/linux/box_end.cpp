// The one line each way a box can end leaves on stderr.
#include "box_end.h"

#include "own_words.h"

#include <signal.h>
#include <unistd.h>

struct EndLine
{
    BoxEnd end;
    const char *words; // after "tellbox: ", in English
};

// The wait a silent display's line names: a test build's shorter one as it is.
#define SPELLED(number) #number
#define SECONDS_SPELLED(number) SPELLED(number)

static const EndLine kLines[] = {
    {BoxEnd::OutOfMemory, N_("out of memory")},
    {BoxEnd::NoDisplay, N_("no display to show the box on: set DISPLAY (X) or WAYLAND_DISPLAY")},
    {BoxEnd::DisplayRefused, N_("cannot open the display: check that it runs and that this user "
                                "may use it (for X, the cookie in XAUTHORITY)")},
#if TELLBOX_DISPLAY_WAIT_SECONDS == 60
    {BoxEnd::DisplaySilent, N_("the display does not answer (waited 60 seconds)")},
#else // in English: no catalog has this line
    {BoxEnd::DisplaySilent, "the display does not answer (waited " SECONDS_SPELLED(
                                TELLBOX_DISPLAY_WAIT_SECONDS) " seconds)"},
#endif
    {BoxEnd::LostDisplay, N_("lost the connection to the display")},
    {BoxEnd::DisplayError, N_("the X server refused a request of the box")},
    {BoxEnd::LostCompositor, N_("lost the connection to the Wayland compositor")},
    {BoxEnd::WindowDestroyed, N_("the box's window was destroyed before it was answered")},
    {BoxEnd::TooManyFiles, N_("too many open files to show the box: raise the limit (ulimit -n)")},
};
static const size_t kLineCount = sizeof kLines / sizeof kLines[0];

// The lines' words in the user's language, looked up once at the start: a line may be
// said in a signal handler or with the heap exhausted, where gettext must not run.
static const char *gTranslated[kLineCount];

void TranslateEndLines(const char *(*translate)(const char *))
{
    for (size_t i = 0; i < kLineCount; ++i)
        gTranslated[i] = translate(kLines[i].words);
}

// The line put together on the stack and written with write(2), not stdio: this may run
// in a signal handler or with the heap exhausted. One write for a line of up to 1 KiB,
// so that it is not split by another thread's or process's. Should stderr fail, there is
// nowhere else to say it.
class LineWriter
{
  public:
    void Add(const char *words)
    {
        for (; *words != '\0'; ++words)
        {
            if (used_ == sizeof buffer_ && !Flush()) return;
            buffer_[used_++] = *words;
        }
    }
    bool Flush()
    {
        const bool written = write(STDERR_FILENO, buffer_, used_) == static_cast<ssize_t>(used_);
        used_ = 0;
        return written;
    }

  private:
    char buffer_[1024];
    size_t used_ = 0;
};

void SayHowBoxEnded(BoxEnd end, const char *detail)
{
    for (size_t i = 0; i < kLineCount; ++i)
    {
        if (kLines[i].end != end) continue;
        LineWriter line;
        line.Add("tellbox: ");
        line.Add(gTranslated[i] != nullptr ? gTranslated[i] : kLines[i].words);
        if (detail != nullptr && *detail != '\0')
        {
            line.Add(": ");
            line.Add(detail);
        }
        line.Add("\n");
        line.Flush();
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
