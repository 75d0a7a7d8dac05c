// The Linux program's own words in its user's language, through gettext: the usage box
// and --help, and the lines on stderr. The message and title a user passes are never
// looked up. Where no catalog has a string (the C locale, English, a language without a
// catalog) gettext gives the English itself, so those words stay byte for byte.
#pragma once

// The gettext domain; its catalogs are tellbox.mo.
#define TELLBOX_TEXT_DOMAIN "tellbox"

// Marks words for xgettext where they are written; OwnWords looks them up where used.
#define N_(words) words

// Binds the domain to the catalogs that belong with the running program, once the locale
// is set: the locale folder at TELLBOX_LOCALE_FROM_PROGRAM from the folder the program
// runs from (the prefix's share/locale from its bin, the build's own catalogs beside the
// program the build made), or that path itself where it is absolute.
void BindOwnWords();

// words in the locale's language and character set, or words itself.
const char *OwnWords(const char *words);

// The usage box's title and text as the user reads them, in the locale's character set:
// in the C locale and English, exactly the usage's own (usage_text.h). Each line of the
// text is looked up on its own, its leading tabs kept out of the lookup.
const char *UsageCaptionInLanguage();
const char *UsageTextInLanguage();

// The usage's words as the catalogs hold them: the caption with %s for the version, then
// the text's lines that are words (not the address), without their leading tabs.
extern const char *const kUsageCaptionWords;
extern const char *const kUsageLineWords[];
extern const unsigned kUsageLineWordCount;
