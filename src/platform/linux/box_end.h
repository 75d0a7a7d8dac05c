// The ways a box can end, and the one line on stderr that each of them but an answer
// leaves: the Linux program's only words on stderr.
#pragma once

enum class BoxEnd
{
    Answered,        // OK, Enter, Escape, the close button: status 0, and no line
    OutOfMemory,     // our heap, GLib or C++ refused an allocation
    NoDisplay,       // neither DISPLAY nor WAYLAND_DISPLAY names a display
    DisplayRefused,  // the display named could not be opened
    DisplaySilent,   // the display took the connection but did not answer in time
    LostDisplay,     // the X server ended, or the client was killed
    DisplayError,    // the X server refused one of the box's requests
    LostCompositor,  // the Wayland compositor went away
    WindowDestroyed, // another client destroyed the window before it was answered
    TooManyFiles,    // no file descriptor left for what GTK opens (RLIMIT_NOFILE)
};

// How long the display may take from the start until the box's window is on it: a
// remote X display over a slow link takes a few seconds, and about 125 round trips in
// all, 50 seconds at 400 ms each (see the manual page). 60, but in a test build made
// with a shorter TELLBOX_DISPLAY_WAIT_SECONDS (the build's cache variable).
constexpr unsigned kDisplayWaitSeconds = TELLBOX_DISPLAY_WAIT_SECONDS;

// Writes end's line to stderr (nothing for Answered), with detail, where given, after a
// colon at its end (what the X server said of the request it refused). Safe in a signal
// handler.
void SayHowBoxEnded(BoxEnd end, const char *detail = nullptr);

// Looks the lines' words up once with translate (OwnWords), before any line may be said:
// from then on each line is said in the user's language. Until then, in English.
void TranslateEndLines(const char *(*translate)(const char *));

// 0 for Answered, else 1.
int ExitStatusFor(BoxEnd end);

// Says how the box ended and ends the process at once, with ExitStatusFor(end): for
// the ends that come from inside GTK, Xlib or a signal handler. Once an end has begun
// (BeginEnd), that one is how the box ended, whatever comes after it.
[[noreturn]] void EndProcess(BoxEnd end, const char *detail = nullptr);

// The box's end has begun as end (an answer, while its copy is handed over): the first
// call counts, and from then on EndProcess ends with it, silently (a lost display or a
// destroyed window then is no end of the box's). Returns whether this call began it.
bool BeginEnd(BoxEnd end);
bool EndHasBegun();
