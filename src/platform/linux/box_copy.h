// What Ctrl+C puts on the clipboard: the whole box as plain text, laid out as a
// Windows message box copies itself.
#pragma once

#include <string>

// Dashes, title, dashes, text, dashes, button label, dashes; one per line, '\n' line
// ends: the line breaks the parts hold (\r\n, \r, as the usage text's) become '\n' too.
std::string FormatBoxCopy(const char *title, const char *text, const char *button);
