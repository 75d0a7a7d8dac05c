// The usage box: the program's only help. Lines are joined by single carriage returns.
#include "tellbox.h"

static const char kUsageCaption[] = "Tellbox V1.03 expects message-comma-title.";

static const char kUsageText[] = "Syntax is  :-  'Tellbox message text, Title Caption'\r"
                                 "\r"
                                 "\tBound text in double-quotes (\") if includes a comma.\r"
                                 "\tText may include \\r or \\n for new line, \\t for tab.\r"
                                 "\r"
                                 "\r"
                                 "Tell tools - tiny helpers that speak up for your batch files.\r"
                                 "support@tellbox.example";

int ShowUsage()
{
    return MessageBoxA(nullptr, kUsageText, kUsageCaption, MB_OK | MB_ICONINFORMATION);
}
