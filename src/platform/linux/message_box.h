// The two ways the Linux program shows a box: on the screen over GTK 3, or, for
// --help, as lines on stdout.
#pragma once

// From now on MessageBoxA prints each box to stdout: the title, then the text, one
// line each (carriage returns and line feeds both end a line), and returns IDOK.
void SendBoxesToStdout();

// Shows a modal GTK information box; returns IDOK once it is closed, 0 without a display.
int ShowGtkBox(const char *text, const char *caption);
