// MessageBoxA on Linux: the GTK box's end as a Windows result, IDOK once it was
// answered, else 0 with one line on stderr that says why. The usage box is shown in the
// user's language; every other box as given.
#include "message_box.h"

#include "own_words.h"
#include "platform.h"
#include "usage_text.h"

#include <glib.h>
#include <string.h>

static bool gUsageExpected = false;

void ExpectUsageBox()
{
    gUsageExpected = true;
}

static bool IsUsage(LPCSTR text, LPCSTR caption)
{
    return gUsageExpected && strcmp(text, kUsageText) == 0 && strcmp(caption, kUsageCaption) == 0;
}

int MessageBoxA(HWND, LPCSTR text, LPCSTR caption, UINT)
{
    BoxEnd end;
    if (IsUsage(text, caption))
    {
        // The catalog's words are in the locale's character set; the box reads UTF-8.
        g_autofree gchar *usageText =
            g_locale_to_utf8(UsageTextInLanguage(), -1, nullptr, nullptr, nullptr);
        g_autofree gchar *usageCaption =
            g_locale_to_utf8(UsageCaptionInLanguage(), -1, nullptr, nullptr, nullptr);
        end = usageText != nullptr && usageCaption != nullptr ? ShowGtkBox(usageText, usageCaption)
                                                              : ShowGtkBox(text, caption);
    }
    else
    {
        end = ShowGtkBox(text, caption);
    }
    SayHowBoxEnded(end);
    return end == BoxEnd::Answered ? IDOK : 0;
}
