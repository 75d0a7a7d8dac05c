// The program's own words through gettext, bound to the catalogs beside the running
// program: decided from where /proc/self/exe lies, never from an environment variable.
#include "own_words.h"

#include "usage_text.h"

#include <libintl.h>
#include <limits.h>
#include <string.h>
#include <unistd.h>

#include <string>

const char *const kUsageCaptionWords =
    // TRANSLATORS: the usage box's title; %s is the version number. Keep "Tellbox".
    N_("Tellbox V%s expects message-comma-title.");
const char *const kUsageLineWords[] = {
    // TRANSLATORS: the command's shape: what comes before the first comma is the
    // message, the rest the title.
    N_("Syntax is  :-  'Tellbox message text, Title Caption'"),
    N_("Bound text in double-quotes (\") if includes a comma."),
    // TRANSLATORS: \r, \n and \t are written as they are typed: keep them.
    N_("Text may include \\r or \\n for new line, \\t for tab."),
    N_("Tell tools - tiny helpers that speak up for your batch files."),
};
const unsigned kUsageLineWordCount = sizeof kUsageLineWords / sizeof kUsageLineWords[0];

void BindOwnWords()
{
    const char *relative = TELLBOX_LOCALE_FROM_PROGRAM;
    if (relative[0] == '/')
    {
        bindtextdomain(TELLBOX_TEXT_DOMAIN, relative);
        return;
    }
    char program[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", program, sizeof program - 1);
    if (length <= 0) return; // gettext's own default folder, the C library's prefix
    program[length] = '\0';
    char *slash = strrchr(program, '/');
    if (slash == nullptr) return;
    const std::string folder =
        std::string(program, static_cast<size_t>(slash - program)) + "/" + relative;
    bindtextdomain(TELLBOX_TEXT_DOMAIN, folder.c_str());
}

const char *OwnWords(const char *words)
{
    return dgettext(TELLBOX_TEXT_DOMAIN, words);
}

const char *UsageCaptionInLanguage()
{
    static std::string caption;
    if (caption.empty())
    {
        const std::string shape = OwnWords(kUsageCaptionWords);
        const size_t version = shape.find("%s");
        caption = version == std::string::npos
                      ? shape
                      : shape.substr(0, version) + TELLBOX_VERSION + shape.substr(version + 2);
    }
    return caption.c_str();
}

const char *UsageTextInLanguage()
{
    static std::string text;
    if (!text.empty()) return text.c_str();
    const char *line = kUsageText;
    for (;;)
    {
        const char *end = strchr(line, '\r');
        if (end == nullptr) end = line + strlen(line);
        const char *words = line;
        while (*words == '\t')
            ++words;
        text.append(line, static_cast<size_t>(words - line));
        if (words != end) text += OwnWords(std::string(words, end).c_str());
        if (*end == '\0') break;
        text += '\r';
        line = end + 1;
    }
    return text.c_str();
}
