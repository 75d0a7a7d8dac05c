// Cutting the box's text into the view's paragraphs, and putting it into the view.
#include "box_body.h"

#include <string.h>

// The rest's first part goes in once the box is drawn, the next ones before redrawing
// (and before the view lays out what came in), so that all of it is in soon; events
// come before either.
static const int kFirstAppendPriority = G_PRIORITY_DEFAULT_IDLE;
static const int kAppendPriority = G_PRIORITY_HIGH_IDLE + 15;
static const int kRepeatedBlankWeight = 8;

static int CharacterStartAtOrBefore(const char *text, int offset)
{
    while (offset > 0 && (static_cast<unsigned char>(text[offset]) & 0xC0) == 0x80)
        --offset;
    return offset;
}

// What the line-break opportunities and character boundaries of text[start, end) say.
struct Opportunities
{
    int lastBreak;      // the last place inside where a line may break, or start
    int lastCluster;    // the last boundary inside between characters shown apart, or start
    int clusterCut;     // where a cluster grew longer than kLongestClusterBytes, or -1
    bool longRun;       // a run longer than kLongestWordBytes, anywhere
    bool longRunBefore; // such a run before lastBreak
};

static Opportunities Examine(const char *text, int start, int end)
{
    Opportunities found = {start, start, -1, false, false};
    const char *from = text + start;
    const int characters = static_cast<int>(g_utf8_strlen(from, end - start));
    g_autofree PangoLogAttr *attrs = g_new(PangoLogAttr, characters + 1);
    pango_get_log_attrs(from, end - start, -1, pango_language_get_default(), attrs, characters + 1);

    // A run is measured from a break to its last character that is not white.
    int runStart = start, ink = start;
    const char *at = g_utf8_next_char(from);
    for (int i = 1; i < characters; ++i, at = g_utf8_next_char(at))
    {
        const int offset = static_cast<int>(at - text);
        if (!attrs[i - 1].is_white) ink = offset;
        if (attrs[i].is_line_break)
        {
            found.longRun = found.longRun || ink - runStart > kLongestWordBytes;
            found.longRunBefore = found.longRun;
            found.lastBreak = runStart = ink = offset;
        }
        if (attrs[i].is_cursor_position)
            found.lastCluster = offset;
        else if (offset - found.lastCluster > kLongestClusterBytes)
        {
            found.clusterCut = offset;
            found.longRun = true;
            return found;
        }
    }
    if (characters > 0 && !attrs[characters - 1].is_white) ink = end;
    found.longRun = found.longRun || ink - runStart > kLongestWordBytes;
    return found;
}

// Where a piece from text[start] must end at the latest: kPieceBytes on, counting each
// blank after a blank as kRepeatedBlankWeight bytes (a run of blanks never wraps, so it
// stays one line however long, and the view lays out many lines a turn), or at the
// paragraph's end.
static int PieceLimit(const char *text, int length, int start)
{
    int weight = 0, offset = start;
    for (; offset < length && weight < kPieceBytes; ++offset)
    {
        const char byte = text[offset];
        if (byte == '\n' || byte == '\r') break;
        const bool repeated = (byte == ' ' || byte == '\t') && offset > start &&
                              (text[offset - 1] == ' ' || text[offset - 1] == '\t');
        weight += repeated ? kRepeatedBlankWeight : 1;
    }
    return offset;
}

BodyPiece PieceAt(const char *text, int length, int start)
{
    const int limit = PieceLimit(text, length, start);
    if (limit == length || text[limit] == '\n' || text[limit] == '\r')
    {
        // The whole paragraph, with its line break.
        const Opportunities found = Examine(text, start, limit);
        if (found.clusterCut >= 0) return BodyPiece{start, found.clusterCut, true, true};
        int end = limit;
        if (end < length)
            end += text[end] == '\r' && end + 1 < length && text[end + 1] == '\n' ? 2 : 1;
        return BodyPiece{start, end, found.longRun, false};
    }
    // A part of a long paragraph.
    const int windowEnd = CharacterStartAtOrBefore(text, limit);
    const Opportunities found = Examine(text, start, windowEnd);
    if (found.clusterCut >= 0) return BodyPiece{start, found.clusterCut, true, true};
    if (found.lastBreak > start)
        return BodyPiece{start, found.lastBreak, found.longRunBefore, true};
    if (found.lastCluster > start) return BodyPiece{start, found.lastCluster, true, true};
    return BodyPiece{start, windowEnd, true, true};
}

int LeadingLength(const char *text, int length)
{
    if (length <= kLeadingBytes) return length;
    int offset = 0;
    while (offset < kLeadingBytes)
        offset = PieceAt(text, length, offset).end;
    return offset;
}

MeasuredParts SplitForMeasuring(const char *text, int length)
{
    MeasuredParts parts;
    for (int offset = 0; offset < length;)
    {
        const BodyPiece piece = PieceAt(text, length, offset);
        std::string &part = piece.wrapsAtCharacters ? parts.wrapAtCharacters : parts.wrapAtWords;
        part.append(text + offset, static_cast<size_t>(piece.end - offset));
        if (piece.hiddenBreak) part += '\n';
        offset = piece.end;
    }
    return parts;
}

static void Insert(BoxBody *body, const char *text, int length, GtkTextTag *tag)
{
    GtkTextIter end;
    gtk_text_buffer_get_end_iter(body->buffer, &end);
    gtk_text_buffer_insert_with_tags(body->buffer, &end, text, length, tag, nullptr);
}

// The text up to about `to` (whole pieces) at the end of the buffer: pieces that wrap
// alike in one insertion, each invisible line feed in one of its own.
static void AppendPieces(BoxBody *body, int to)
{
    while (body->shown < to)
    {
        const int from = body->shown;
        BodyPiece piece = PieceAt(body->text, body->length, from);
        const bool wraps = piece.wrapsAtCharacters;
        while (!piece.hiddenBreak && piece.end < to)
        {
            const BodyPiece next = PieceAt(body->text, body->length, piece.end);
            if (next.wrapsAtCharacters != wraps) break;
            piece = next;
        }
        Insert(body, body->text + from, piece.end - from, wraps ? body->charWrap : nullptr);
        if (piece.hiddenBreak) Insert(body, "\n", 1, body->hiddenBreak);
        body->shown = piece.end;
    }
}

void StartBody(BoxBody *body, const char *text)
{
    body->text = text;
    body->length = static_cast<int>(strlen(text));
    body->shown = 0;
    body->appending = 0;
    body->buffer = gtk_text_buffer_new(nullptr);
    body->charWrap =
        gtk_text_buffer_create_tag(body->buffer, nullptr, "wrap-mode", GTK_WRAP_CHAR, nullptr);
    body->hiddenBreak =
        gtk_text_buffer_create_tag(body->buffer, nullptr, "invisible", TRUE, nullptr);
    AppendPieces(body, LeadingLength(text, body->length));
}

bool BodyIsWhole(const BoxBody *body)
{
    return body->shown == body->length;
}

static gboolean AppendTurn(gpointer data)
{
    BoxBody *body = static_cast<BoxBody *>(data);
    AppendPieces(body, MIN(body->length, body->shown + kAppendBytes));
    if (BodyIsWhole(body))
    {
        body->appending = 0;
        return G_SOURCE_REMOVE;
    }
    if (g_source_get_priority(g_main_current_source()) == kAppendPriority) return G_SOURCE_CONTINUE;
    body->appending = g_idle_add_full(kAppendPriority, AppendTurn, body, nullptr);
    return G_SOURCE_REMOVE;
}

void AppendRestLater(BoxBody *body)
{
    if (!BodyIsWhole(body) && body->appending == 0)
        body->appending = g_idle_add_full(kFirstAppendPriority, AppendTurn, body, nullptr);
}

void StopAppending(BoxBody *body)
{
    if (body->appending != 0) g_source_remove(body->appending);
    body->appending = 0;
}
