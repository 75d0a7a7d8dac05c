// Where the box's text wraps at any character: paragraphs with a long run that has no
// blank to break at. Wrapping those at words would make Pango look for a word break
// through the whole run at every line, which takes seconds for a run of tens of
// kilobytes; wrapping them at characters gives the same lines at once.
#pragma once

#include <string>

// A paragraph: from text[start] through its line break (\n, \r or \r\n), or to the
// end of the text.
struct Paragraph
{
    int start;
    int end;
    bool wrapsAtCharacters; // it holds a run of more than kLongestWordBytes without a blank
};

// Runs up to this many bytes long wrap at words, as any other text.
inline constexpr int kLongestWordBytes = 512;

// The paragraph that holds text[offset] (offset may be the terminator's: the last one).
Paragraph ParagraphAt(const char *text, int offset);

// text[0, length)'s paragraphs for measuring, in two strings: those that wrap at words
// and those that wrap at characters, each in the order of the text.
struct MeasuredParts
{
    std::string wrapAtWords;
    std::string wrapAtCharacters;
};
MeasuredParts SplitForMeasuring(const char *text, int length);
