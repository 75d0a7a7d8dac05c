// MessageBoxA on Linux, over the GTK box.
#pragma once

#include "box_end.h"

// Shows a modal GTK information box and returns once it has ended. A display that is
// lost, or does not answer, ends the process instead, with status 1 and a line on stderr.
BoxEnd ShowGtkBox(const char *text, const char *caption);

// The box to come is the usage box (the command line was empty): MessageBoxA shows it in
// the user's language, as --help prints it.
void ExpectUsageBox();
