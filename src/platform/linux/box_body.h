// The box's text as its view shows it: in pieces, each a paragraph of the view, so
// that no layout Pango does for the box (which it cannot interrupt) is long; the
// leading part goes in before the box opens, the rest after, a bounded part per turn
// of the main loop, so that keys are answered at once whatever the text.
//
// A piece is a paragraph of the text with its line break (\n, \r or \r\n, never cut),
// or, of a paragraph longer than kPieceBytes (a run of blanks counting eight bytes
// for each blank after the first), or whose explicit bidi controls (embeddings,
// overrides, isolates) would hold more than kDeepestBidi levels open at once, a part
// of it ending where a line may
// break (after a blank, between ideographs: Unicode's line-break opportunities), else
// between two characters shown apart, else between two characters; where a line may
// break is decided with kBreakContextBytes of the paragraph on either side, so that a
// cut lands where the whole text may break (Thai, Lao, Khmer and Myanmar words are found
// by dictionary).
//
// Pieces cut only for their length join in the view into one paragraph again, and the
// view's paragraph is cut where the view itself starts a new line in it (once the view
// has its width; before that, the leading part goes in uncut): since a line is filled
// from its start, the view then shows the whole paragraph's lines, and no cut shows.
// A cut is a line feed tagged invisible and a mark of the paragraph's own base direction
// (which has no width), so that every piece of the paragraph is laid out and aligned in the
// direction of the whole. The buffer holds the two characters, so every offset past a
// cut is two more than the text's, which the body's cuts map back (the view's
// accessible object, box_access.h, reads the text's own offsets). Only the cuts for
// bidi levels and long clusters (texts no one writes), and where a long run starts
// wrapping at characters, end a line of their own.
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
inline constexpr int kBreakContextBytes = 512;   // seen on either side of a cut
inline constexpr int kDeepestBidi = 60;          // levels a piece's bidi controls hold open

struct BodyPiece
{
    int start;
    int end;
    bool wrapsAtCharacters;
    bool hiddenBreak;   // a part of a paragraph: the view's paragraph ends after it with a cut
    bool joins = false; // cut for its length only: joins the next piece where both wrap alike
    bool breaksInside = true; // holds a place where a line may break
};

// The piece that starts at text[start] (a piece's start: 0, or where one ended), of
// text[0, length).
BodyPiece PieceAt(const char *text, int length, int start);

// How many of text's leading bytes hold no more than kDeepestBidi levels open with their
// explicit bidi controls: all of them, or up to the control that would open one more.
// For a line laid out whole (a title).
int BidiSafeLength(const char *text, int length);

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

// The piece at text[start] (any character's start) added to parts as a paragraph of its own.
void AddPieceForMeasuring(MeasuredParts *parts, const char *text, int length, int start);

// How wide characters are, roughly, for finding a text's widest lines without laying it
// out: each ASCII character's own advance, and any other character's (a wide one, from
// U+1100 on where the wide scripts begin, twice that); a tab goes on to the next
// multiple of eight blanks. In any unit: pixels, or 1 a character for columns.
struct CharacterWidths
{
    int ascii[128];
    int other;
};
CharacterWidths ColumnWidths();

// What the text beyond the measured part holds, found cheaply (bytes and widths only,
// no layout), for the box's plan: where its widest lines begin (its few widest lines,
// and its few widest runs of blanks, which never wrap), each to be measured as the
// piece there; and how many lines it holds at least, with the width of each while
// there are at most kSurveyedLines of them.
inline constexpr int kWidestLines = 6;
inline constexpr int kSurveyedLines = 1024;
struct RestSurvey
{
    int widest[2 * kWidestLines]; // piece starts, in the order of the text
    int widestCount;
    int lines;      // line breaks in the rest, plus one
    GArray *widths; // of int, of each line; null with more than kSurveyedLines
};
// (GArrays, not std::vector: a vector's copies would be inline, unfortified memcpy and
// memmove.)
RestSurvey SurveyRest(const char *text, int from, int length, const CharacterWidths &widths);
void FreeRestSurvey(RestSurvey *survey);

// Where a piece of the text ends in the view with a cut (an invisible line feed and
// direction mark): the text's bytes and characters before it.
struct BodyCut
{
    int byte;
    int character;
};
inline constexpr int kCutCharacters = 2; // the buffer's characters at a cut

// The view's buffer and how far the text is in it.
struct BoxBody
{
    const char *text; // UTF-8, outliving the body
    int length;
    int shown;               // bytes of text in the buffer
    int shownCharacters;     // and its characters
    GArray *cuts;            // of BodyCut, in the order of the text
    GtkTextBuffer *buffer;   // held by the body
    GtkTextTag *charWrap;    // over pieces that wrap at any character
    GtkTextTag *hiddenBreak; // over the line feeds the text does not hold
    guint appending;         // the idle source adding the rest, while pending
    GtkTextView *view;       // the view showing the buffer, which decides where lines start
    bool open;               // the buffer's last paragraph goes on in the text
    bool openJoins;          // and may take the next piece (its last one joins)
    bool openWraps;          // and wraps at characters
    int paragraph;           // the byte where the text's paragraph in the buffer's last began
    int direction;           // its PangoDirection, once found (-1 before)
};

// A buffer with text's leading part in it.
void StartBody(BoxBody *body, const char *text);

// The buffer and cuts let go (the body stops appending first).
void EndBody(BoxBody *body);

// The buffer's offset of the text's character at `character` (past any cut before
// it), and the text's offset of a buffer offset (a cut's characters count as the
// character after it). Any int is taken: an offset past the text maps past the buffer's
// end, a negative one is kept.
int BufferOffsetOf(const BoxBody *body, int character);
int TextOffsetOf(const BoxBody *body, int bufferOffset);

// The byte of the text's character at `character` (0 before the text, the end of what is
// in the buffer past it), and the text between two of its offsets in either order, as it
// stands (no cut in it), g_free'd by the caller.
int ByteOffsetOf(const BoxBody *body, int character);
gchar *TextBetween(const BoxBody *body, int start, int end);

// The text's offset of the first cut at or after `character` (after), or of the last at
// or before it; -1 where there is none.
int CutNear(const BoxBody *body, int character, bool after);

// The index of the cut at the text's offset `character`, or -1.
int CutAt(const BoxBody *body, int character);

// The text's own log attributes at a cut (where the text itself has no line break), as
// Pango finds them with kBreakContextBytes of its paragraph on either side.
PangoLogAttr AttributesAtCut(const BoxBody *body, int cut);

// From now on, a paragraph of the view longer than a piece is cut where view starts a
// line in it (view shows body's buffer, with the width it keeps); the buffer's last
// paragraph is cut so at once.
void CutWhereViewBreaks(BoxBody *body, GtkTextView *view);

// Whether all of the text is in the buffer.
bool BodyIsWhole(const BoxBody *body);

// The rest of the text, from the next idle turn on, whole pieces up to kAppendBytes
// a turn.
void AppendRestLater(BoxBody *body);

// No more of the text goes in (the box has ended).
void StopAppending(BoxBody *body);
