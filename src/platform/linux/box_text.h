// The box's text and title as characters. Scripts hand over bytes in the locale's
// character set; in a UTF-8 locale, bytes that are not UTF-8 usually come from a
// script written on Windows, in Windows-1252.
#pragma once

#include <glib.h>

// The joined command line as the parser is to read it. In a locale whose character
// set is neither UTF-8 nor ASCII: read with ReadInCharset, so that in the result an
// ASCII byte is always that character (in Shift_JIS, Big5 and GB18030 a character's
// second byte may be 0x5C, a backslash). Else joined itself: there an ASCII byte is
// always that character already, and text and title are each read with
// ReadUtf8OrWindows1252 once they are apart. The locale must be set; the result lives
// until the process ends.
char *ReadCommandLine(char *joined);

// bytes unchanged when they are valid UTF-8, else all of them read as Windows-1252,
// where the five bytes it leaves undefined become U+FFFD. g_free'd by the caller.
gchar *ReadUtf8OrWindows1252(const char *bytes);

// bytes read in charset (a name iconv knows), where a byte below 0x80 that begins a
// character is always that ASCII character; each byte that is not part of a
// character there becomes U+FFFD. Unknown to iconv: as ReadUtf8OrWindows1252.
// g_free'd by the caller.
gchar *ReadInCharset(const char *bytes, const char *charset);
