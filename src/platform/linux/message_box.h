// MessageBoxA on Linux, over the GTK box.
#pragma once

// How a GTK box ended.
enum class BoxEnd
{
    Answered,        // OK, Enter, Escape, the close button
    NoDisplay,       // no box could be shown
    WindowDestroyed, // another client destroyed the window before it was answered
};

// Shows a modal GTK information box and returns once it has ended. A lost display
// connection ends the process instead, with status 1 and a line on stderr.
BoxEnd ShowGtkBox(const char *text, const char *caption);

// Whether MessageBoxA has been called at all.
bool BoxWasAskedFor();
