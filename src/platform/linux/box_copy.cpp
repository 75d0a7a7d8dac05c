// The box as text for the clipboard, in the layout a Windows message box gives.
#include "box_copy.h"

static const char kRule[] = "---------------------------\n"; // 27 dashes

// part with each of its line breaks (\r\n, a bare \r, \n) as a line feed.
static void AppendWithLineFeeds(std::string *copy, const char *part)
{
    for (const char *at = part; *at != '\0'; ++at)
    {
        if (at[0] == '\r' && at[1] == '\n') ++at;
        *copy += *at == '\r' ? '\n' : *at;
    }
}

std::string FormatBoxCopy(const char *title, const char *text, const char *button)
{
    std::string copy;
    for (const char *part : {title, text, button})
    {
        copy += kRule;
        AppendWithLineFeeds(&copy, part);
        copy += '\n';
    }
    copy += kRule;
    return copy;
}
