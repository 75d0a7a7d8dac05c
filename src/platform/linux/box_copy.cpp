// The box as text for the clipboard, in the layout a Windows message box gives.
#include "box_copy.h"

static const char kRule[] = "---------------------------\n"; // 27 dashes

std::string FormatBoxCopy(const char *title, const char *text, const char *button)
{
    std::string copy;
    for (const char *part : {title, text, button})
    {
        copy += kRule;
        copy += part;
        copy += '\n';
    }
    copy += kRule;
    return copy;
}
