// Reading text and title in the locale's character set, or as UTF-8 and else as
// Windows-1252. An ASCII locale (C, POSIX) says nothing about bytes above 0x7F, so
// they are read as in a UTF-8 locale.
#include "box_text.h"

#include <errno.h>
#include <string.h>

static const char kReplacement[] = "\xEF\xBF\xBD"; // U+FFFD in UTF-8

// Windows-1252's characters for 0x80 to 0x9F; 0xA0 to 0xFF are U+00A0 to U+00FF.
static const gunichar kWindows1252High[32] = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, // 0x80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, // 0x88
    0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 0x90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178, // 0x98
};

static gunichar Windows1252Character(unsigned char byte)
{
    return byte >= 0x80 && byte < 0xA0 ? kWindows1252High[byte - 0x80] : byte;
}

gchar *ReadUtf8OrWindows1252(const char *bytes)
{
    if (g_utf8_validate(bytes, -1, nullptr)) return g_strdup(bytes);
    GString *text = g_string_sized_new(strlen(bytes) * 2);
    for (const char *byte = bytes; *byte != '\0'; ++byte)
        g_string_append_unichar(text, Windows1252Character(static_cast<unsigned char>(*byte)));
    return g_string_free(text, FALSE);
}

gchar *ReadInCharset(const char *bytes, const char *charset)
{
    GIConv converter = g_iconv_open("UTF-8", charset);
    if (converter == reinterpret_cast<GIConv>(-1)) return ReadUtf8OrWindows1252(bytes);

    GString *text = g_string_sized_new(strlen(bytes) * 2);
    gchar *in = const_cast<gchar *>(bytes);
    gsize inLeft = strlen(bytes);
    char buffer[4096];
    while (inLeft > 0)
    {
        gchar *out = buffer;
        gsize outLeft = sizeof buffer;
        const gsize converted = g_iconv(converter, &in, &inLeft, &out, &outLeft);
        const int fault = converted == static_cast<gsize>(-1) ? errno : 0;
        g_string_append_len(text, buffer, out - buffer);
        if (fault != 0 && fault != E2BIG)
        {
            // A byte that starts no character of the charset (EILSEQ), or a character
            // cut off by the end of the text (EINVAL).
            g_string_append(text, kReplacement);
            ++in;
            --inLeft;
        }
    }
    gchar *out = buffer; // a charset with shift states may end with a reset
    gsize outLeft = sizeof buffer;
    g_iconv(converter, nullptr, nullptr, &out, &outLeft);
    g_string_append_len(text, buffer, out - buffer);
    g_iconv_close(converter);
    return g_string_free(text, FALSE);
}

static bool IsAscii(const char *charset)
{
    return g_ascii_strcasecmp(charset, "ANSI_X3.4-1968") == 0 ||
           g_ascii_strcasecmp(charset, "ASCII") == 0 ||
           g_ascii_strcasecmp(charset, "US-ASCII") == 0;
}

gchar *ReadLocaleText(const char *bytes)
{
    const char *charset = nullptr;
    if (g_get_charset(&charset) || IsAscii(charset)) return ReadUtf8OrWindows1252(bytes);
    return ReadInCharset(bytes, charset);
}
