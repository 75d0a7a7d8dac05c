// The box's text as its view shows it: in pieces, each a paragraph of the view, so
// that no layout Pango does for the box (which it cannot interrupt) is long; the
// leading part goes in before the box opens, the rest after, a bounded part per turn
// of the main loop, so that keys are answered at once whatever the text.
//
// A piece is a paragraph of the text with its line break (\n, \r or \r\n, never cut),
// or, of a paragraph longer than kPieceBytes (a run of blanks counting eight bytes
// for each blank after the first), a part of it ending where a line may
// break (after a blank, between ideographs: Unicode's line-break opportunities), else
// between two characters shown apart, else between two characters. Where a piece does
// not end in a line break, the view gets a line feed tagged invisible: the view starts
// a new line there, but the text it holds, and reads over AT-SPI, is the text's own.
// A piece with a run of more than kLongestWordBytes that no line may break wraps at
// characters: wrapping it at words would make Pango look for a word break through the
// whole run at every line.
#pragma once

#include <gtk/gtk.h>

#include <string>

inline constexpr int kPieceBytes = 4096;         // at most, of a piece without its line break
inline constexpr int kLongestWordBytes = 512;    // runs up to this long wrap at words
inline constexpr int kLongestClusterBytes = 256; // a longer cluster is cut (marks on one letter)
inline constexpr int kLeadingBytes = 16 * 1024;  // about this much goes in before the box opens
inline constexpr int kAppendBytes = 32 * 1024;   // of the rest, about this much a turn

struct BodyPiece
{
    int start;
    int end;
    bool wrapsAtCharacters;
    bool hiddenBreak; // the view ends the line after it with an invisible line feed
};

// The piece that starts at text[start] (a piece's start: 0, or where one ended), of
// text[0, length).
BodyPiece PieceAt(const char *text, int length, int start);

// How many of text's leading bytes go in before the box opens, and are measured: all
// of a text of up to kLeadingBytes, else whole pieces up to about that many.
int LeadingLength(const char *text, int length);

// text[0, length)'s pieces (length a piece's end) for measuring, in two strings: those
// that wrap at words and those that wrap at characters, each in the order of the text,
// each piece ending in a line break where the view ends its line.
struct MeasuredParts
{
    std::string wrapAtWords;
    std::string wrapAtCharacters;
};
MeasuredParts SplitForMeasuring(const char *text, int length);

// The view's buffer and how far the text is in it.
struct BoxBody
{
    const char *text; // UTF-8, outliving the body
    int length;
    int shown; // bytes of text in the buffer
    GtkTextBuffer *buffer;
    GtkTextTag *charWrap;    // over pieces that wrap at any character
    GtkTextTag *hiddenBreak; // over the line feeds the text does not hold
    guint appending;         // the idle source adding the rest, while pending
};

// A buffer (owned by the caller) with text's leading part in it.
void StartBody(BoxBody *body, const char *text);

// Whether all of the text is in the buffer.
bool BodyIsWhole(const BoxBody *body);

// The rest of the text, from the next idle turn on, whole pieces up to kAppendBytes
// a turn.
void AppendRestLater(BoxBody *body);

// No more of the text goes in (the box has ended).
void StopAppending(BoxBody *body);
