// The usage box's title and text: shown in a box when the program has nothing to say,
// and printed by platforms that answer a help option on a terminal. Lines are joined by
// single carriage returns. The title carries the version: usage_caption.h is made from
// usage_caption.h.in.
#pragma once

#include "usage_caption.h"

static const char kUsageText[] = "Syntax is  :-  'Tellbox message text, Title Caption'\r"
                                 "\r"
                                 "\tBound text in double-quotes (\") if includes a comma.\r"
                                 "\tText may include \\r or \\n for new line, \\t for tab.\r"
                                 "\r"
                                 "\r"
                                 "Tell tools - tiny helpers that speak up for your batch files.\r"
                                 "support@tellbox.example";
