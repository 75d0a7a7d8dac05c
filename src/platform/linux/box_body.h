// The box's text as its view shows it: in pieces, each a paragraph of the view, so
// that no layout Pango does for the box (which it cannot interrupt) is long; the
// leading part goes in before the box opens, the rest after, a bounded part per turn
// of the main loop, so that keys are answered at once whatever the text. The pieces
// and where they end are box_pieces.h's.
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
#pragma once

#include "box_pieces.h"

#include <gtk/gtk.h>

// Where a piece of the text ends in the view with a cut (an invisible line feed and
// direction mark): the text's bytes and characters before it.
struct BodyCut
{
    int byte;
    int character;
    bool moves; // where the view started a line: placed again where it starts one at another width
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
    int cutWidth;            // the view's width the cuts were placed for
    guint recutting;         // the idle source placing them again for the view's width
    int recutFrom;           // the text's offset it goes on from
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

// The index of the cut whose line feed is at the buffer's `offset`, or -1.
int CutStartingAt(const BoxBody *body, int offset);

// From now on, a paragraph of the view longer than a piece is cut where view starts a
// line in it (view shows body's buffer); the buffer's last paragraph is cut so at once.
// Whenever the view gets another width, its paragraphs are joined and cut again where it
// then starts lines, a bounded part per turn of the main loop (no offset of the text
// changes, so the caret, the selection and what the view's accessible object told stay).
void CutWhereViewBreaks(BoxBody *body, GtkTextView *view);

// Whether all of the text is in the buffer.
bool BodyIsWhole(const BoxBody *body);

// The rest of the text, from the next idle turn on, whole pieces up to kAppendBytes
// a turn.
void AppendRestLater(BoxBody *body);

// No more of the text goes in (the box has ended).
void StopAppending(BoxBody *body);

// The text around the text's offset `offset` (about `reach` characters either way, within
// what is in the buffer) in a buffer of its own, uncut, as GTK's view of the whole text
// holds it: for finding a unit or a caret move as the whole text has it.
inline constexpr int kUncutFirstReach = 1024; // characters either way, four times more a try
struct UncutText
{
    GtkTextBuffer *buffer;
    int from; // the text's offset of the buffer's start
    int to;   // and of its end
    int count;

    static const int kMargin = 64; // characters of context a unit's edge needs

    UncutText(const BoxBody *body, int offset, int reach);
    ~UncutText();
    UncutText(const UncutText &) = delete;
    UncutText &operator=(const UncutText &) = delete;

    // Whether a unit or caret found here is the whole text's: it touches no edge of the
    // part held but the text's own.
    bool Holds(int start, int end) const;
};
