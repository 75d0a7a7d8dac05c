// The box's text cut into pieces, and what its bytes say without laying it out: pure
// rules over the text (Pango's log attributes, no display), for the view's buffer
// (box_body.h) and for the box's plan (the rest's survey).
//
// A piece is a paragraph of the text with its line break (\n, \r or \r\n, never cut),
// or, of a paragraph longer than kPieceBytes (a run of blanks counting eight bytes
// for each blank after the first), or whose explicit bidi controls (embeddings,
// overrides, isolates) would hold more than kDeepestBidi levels open at once, a part
// of it ending where a line may break (after a blank, between ideographs: Unicode's line-break
// opportunities), else between two characters shown apart, else between two characters; where a
// line may break is decided with kBreakContextBytes of the paragraph on either side, so that a cut
// lands where the whole text may break (Thai, Lao, Khmer and Myanmar words are found by
// dictionary). A piece with a run of more than kLongestWordBytes that no line may break (each
// cluster in it counting its first character) wraps at characters: wrapping it at words would
// make Pango look for a word break through the whole run at every line. A cluster longer
// than kLongestClusterBytes, or with more than kMostMarkBytes of combining marks (which
// Pango places at a cost growing with the square of their number; a chain of joined emoji
// costs little), is cut where it grows past that: the piece before it ends where its word
// starts, if a line may break there, and the word's piece wraps at characters.
#pragma once

#include <glib.h>
#include <pango/pango.h>

#include <vector>

#include <string>

inline constexpr int kPieceBytes = 4096;          // at most, of a piece without its line break
inline constexpr int kLongestWordBytes = 512;     // runs up to this long wrap at words
inline constexpr int kLongestClusterBytes = 1024; // a longer cluster is cut (emoji sequences)
inline constexpr int kMostMarkBytes = 256;        // or with more bytes of combining marks
inline constexpr int kLeadingBytes = 16 * 1024;   // about this much goes in before the box opens
inline constexpr int kAppendBytes = 32 * 1024;    // of the rest, about this much a turn
inline constexpr int kBreakContextBytes = 512;    // seen on either side of a cut
inline constexpr int kDeepestBidi = 60;           // levels a piece's bidi controls hold open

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
    int lines;               // line breaks in the rest, plus one
    std::vector<int> widths; // of each line; empty with more than kSurveyedLines
};
RestSurvey SurveyRest(const char *text, int from, int length, const CharacterWidths &widths);

// Whether the view shows next in the paragraph of a piece that joins the next one and
// wraps as `wraps` says: where next wraps alike, or where it holds no place to break, so
// that wrapping it at characters is wrapping it at words.
bool PiecesJoin(bool joins, bool wraps, const BodyPiece &next);
