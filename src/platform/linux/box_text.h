// The box's text and title as characters. Scripts hand over bytes in the locale's
// character set; in a UTF-8 locale, bytes that are not UTF-8 usually come from a
// script written on Windows, in Windows-1252.
#pragma once

#include <glib.h>

// bytes as UTF-8, read as the locale's character set says (GTK has set the locale):
// in a UTF-8 (or plain ASCII) locale, with ReadUtf8OrWindows1252; else with
// ReadInCharset. The result is g_free'd by the caller.
gchar *ReadLocaleText(const char *bytes);

// bytes unchanged when they are valid UTF-8, else all of them read as Windows-1252,
// where the five bytes it leaves undefined become U+FFFD.
gchar *ReadUtf8OrWindows1252(const char *bytes);

// bytes read in charset (a name iconv knows); each byte that is not part of a
// character there becomes U+FFFD. Unknown to iconv: as ReadUtf8OrWindows1252.
gchar *ReadInCharset(const char *bytes, const char *charset);
