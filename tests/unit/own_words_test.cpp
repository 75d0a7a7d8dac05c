// The Linux program's own words: in the C locale the usage box and --help give the
// usage's own bytes, and every line of the usage that is words is in the template, so
// that each catalog translates the whole box.
#include "own_words.h"
#include "usage_text.h"

#include <gtest/gtest.h>
#include <locale.h>

#include <set>
#include <sstream>
#include <string>

namespace
{
TEST(OwnWordsTest, InTheCLocaleTheUsageIsItsOwnBytes)
{
    setlocale(LC_ALL, "C");
    BindOwnWords();
    EXPECT_STREQ(UsageCaptionInLanguage(), kUsageCaption);
    EXPECT_STREQ(UsageTextInLanguage(), kUsageText);
}

TEST(OwnWordsTest, EveryLineOfWordsIsMarkedForTheCatalogs)
{
    const std::set<std::string> marked(kUsageLineWords, kUsageLineWords + kUsageLineWordCount);
    std::istringstream lines(kUsageText);
    std::set<std::string> words;
    for (std::string line; std::getline(lines, line, '\r');)
    {
        line.erase(0, line.find_first_not_of('\t'));
        if (!line.empty() && line.find('@') == std::string::npos) words.insert(line);
    }
    EXPECT_EQ(words, marked);
}

TEST(OwnWordsTest, TheCaptionsWordsGiveTheCaptionWithTheVersion)
{
    std::string caption = kUsageCaptionWords;
    caption.replace(caption.find("%s"), 2, TELLBOX_VERSION);
    EXPECT_EQ(caption, kUsageCaption);
}
} // namespace
