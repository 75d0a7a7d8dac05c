// The box's text cut into pieces, and its rest surveyed (box_pieces.h): bytes and
// Pango's log attributes only, no display.
#include "box_pieces.h"

#include <algorithm>
#include <vector>

static const int kRepeatedBlankWeight = 8;

static int CharacterStartAtOrBefore(const char *text, int offset)
{
    while (offset > 0 && (static_cast<unsigned char>(text[offset]) & 0xC0) == 0x80)
        --offset;
    return offset;
}

// Where text[at]'s paragraph holds context for it: up to kBreakContextBytes back and
// on, stopping at a line break and at character boundaries.
static int ContextStart(const char *text, int at)
{
    int from = at;
    while (from > 0 && at - from < kBreakContextBytes && text[from - 1] != '\n' &&
           text[from - 1] != '\r')
        --from;
    return CharacterStartAtOrBefore(text, from);
}

static int ContextEnd(const char *text, int length, int at)
{
    int to = at;
    while (to < length && to - at < kBreakContextBytes && text[to] != '\n' && text[to] != '\r')
        ++to;
    return to < length ? CharacterStartAtOrBefore(text, to) : to;
}

// text[from, to)'s log attributes, as g_new'd array of one more than its characters.
static PangoLogAttr *AttributesOf(const char *text, int from, int to, int *characters)
{
    *characters = static_cast<int>(g_utf8_strlen(text + from, to - from));
    PangoLogAttr *attrs = g_new(PangoLogAttr, *characters + 1);
    pango_get_log_attrs(text + from, to - from, -1, pango_language_get_default(), attrs,
                        *characters + 1);
    return attrs;
}

// What the line-break opportunities and character boundaries of text[start, end) say,
// found with the paragraph's context on either side (up to contextEnd).
struct Opportunities
{
    int lastBreak;   // the last place inside where a line may break, or start
    int lastCluster; // the last boundary inside between characters shown apart, or start
    int clusterCut;  // where a cluster grew too long (kLongestClusterBytes, kMostMarkBytes), or -1
    bool longRun;    // a run longer than kLongestWordBytes, anywhere
    bool longRunBefore; // such a run before lastBreak
};

// The bytes of the character at `at` where it is a combining mark, else 0.
static int MarkBytes(const char *at)
{
    switch (g_unichar_type(g_utf8_get_char(at)))
    {
    case G_UNICODE_NON_SPACING_MARK:
    case G_UNICODE_SPACING_MARK:
    case G_UNICODE_ENCLOSING_MARK:
        return static_cast<int>(g_utf8_next_char(at) - at);
    default:
        return 0;
    }
}

static Opportunities Examine(const char *text, int start, int end, int contextEnd)
{
    Opportunities found = {start, start, -1, false, false};
    const int from = ContextStart(text, start);
    int characters = 0;
    g_autofree PangoLogAttr *attrs = AttributesOf(text, from, contextEnd, &characters);

    // A run is measured from a break to its last character that is not white, a cluster
    // counting its first character only: Pango's search for a word break goes cluster by
    // cluster, and one long cluster (an emoji sequence) is no reason to wrap at characters.
    int runStart = start, ink = start, inside = 0, insideToInk = 0;
    const char *at = text + from;
    int i = 0;
    for (; i < characters && at < text + start; ++i)
        at = g_utf8_next_char(at);
    const int first = i;
    int marks = first < characters ? MarkBytes(at) : 0; // of the cluster so far
    for (i = first + 1, at = g_utf8_next_char(at); i < characters && at < text + end;
         ++i, at = g_utf8_next_char(at))
    {
        const int offset = static_cast<int>(at - text);
        if (!attrs[i - 1].is_white)
        {
            ink = offset;
            insideToInk = inside;
        }
        if (attrs[i].is_line_break)
        {
            found.longRun = found.longRun || ink - runStart - insideToInk > kLongestWordBytes;
            found.longRunBefore = found.longRun;
            found.lastBreak = runStart = ink = offset;
            inside = insideToInk = 0;
        }
        if (attrs[i].is_cursor_position)
        {
            found.lastCluster = offset;
            marks = 0;
        }
        else if (offset - found.lastCluster > kLongestClusterBytes || marks > kMostMarkBytes)
        {
            found.clusterCut = offset;
            found.longRun = true;
            return found;
        }
        else
            inside += static_cast<int>(g_utf8_next_char(at) - at);
        marks += MarkBytes(at);
    }
    if (i > first && i - 1 < characters && !attrs[i - 1].is_white)
    {
        ink = end;
        insideToInk = inside;
    }
    found.longRun = found.longRun || ink - runStart - insideToInk > kLongestWordBytes;
    return found;
}

// The explicit bidi controls as UTF-8 (all three bytes long, E2 80 or E2 81 first):
// what opens a level (embeddings, overrides, isolates) and what closes one.
enum class Bidi
{
    None,
    OpensEmbedding,
    OpensIsolate,
    ClosesEmbedding,
    ClosesIsolate,
};

static Bidi BidiControlAt(const char *text, int length, int offset)
{
    if (static_cast<unsigned char>(text[offset]) != 0xE2 || offset + 2 >= length) return Bidi::None;
    const unsigned char second = static_cast<unsigned char>(text[offset + 1]);
    const unsigned char third = static_cast<unsigned char>(text[offset + 2]);
    if (second == 0x80 && third >= 0xAA && third <= 0xAE)
        return third == 0xAC ? Bidi::ClosesEmbedding : Bidi::OpensEmbedding;
    if (second == 0x81 && third >= 0xA6 && third <= 0xA9)
        return third == 0xA9 ? Bidi::ClosesIsolate : Bidi::OpensIsolate;
    return Bidi::None;
}

// The levels a piece's explicit bidi controls hold open, as the bidi algorithm counts
// them (a PDF closes the last embedding inside the last isolate, a PDI the last isolate
// and all inside it), up to kDeepestBidi.
struct OpenLevels
{
    bool isolate[kDeepestBidi];
    int count = 0;

    // Whether the control at text[offset] leaves the levels at most kDeepestBidi deep.
    bool Take(Bidi control)
    {
        switch (control)
        {
        case Bidi::OpensEmbedding:
        case Bidi::OpensIsolate:
            if (count == kDeepestBidi) return false;
            isolate[count++] = control == Bidi::OpensIsolate;
            return true;
        case Bidi::ClosesEmbedding:
            if (count > 0 && !isolate[count - 1]) --count;
            return true;
        case Bidi::ClosesIsolate: {
            int open = count;
            while (open > 0 && !isolate[open - 1])
                --open;
            if (open > 0) count = open - 1;
            return true;
        }
        case Bidi::None:
            return true;
        }
        return true;
    }
};

// Where a piece from text[start] must end at the latest: kPieceBytes on, counting each
// blank after a blank as kRepeatedBlankWeight bytes (a run of blanks never wraps, so it
// stays one line however long, and the view lays out many lines a turn), or before the
// explicit bidi control that would hold more than kDeepestBidi levels open (*bidi set),
// or at the paragraph's end.
static int PieceLimit(const char *text, int length, int start, bool *bidi, bool *blanks)
{
    int weight = 0, offset = start, repeatedWeight = 0;
    OpenLevels levels;
    *bidi = false;
    for (; offset < length && weight < kPieceBytes; ++offset)
    {
        const char byte = text[offset];
        if (byte == '\n' || byte == '\r') break;
        if (!levels.Take(BidiControlAt(text, length, offset)))
        {
            *bidi = true;
            break;
        }
        const bool repeated = (byte == ' ' || byte == '\t') && offset > start &&
                              (text[offset - 1] == ' ' || text[offset - 1] == '\t');
        weight += repeated ? kRepeatedBlankWeight : 1;
        repeatedWeight += repeated ? kRepeatedBlankWeight : 0;
    }
    // Mostly runs of blanks, which never wrap: joined, the view would lay out one line
    // of them as long as the whole run.
    *blanks = 2 * repeatedWeight > kPieceBytes;
    return offset;
}

int BidiSafeLength(const char *text, int length)
{
    OpenLevels levels;
    int offset = 0;
    while (offset < length && levels.Take(BidiControlAt(text, length, offset)))
        ++offset;
    return offset;
}

// The piece from start where a cluster in it is cut: the text before the word holding
// the cluster, as it would wrap, else the cluster up to its cut, wrapping at characters
// (so that only that word shows apart, not every line before it).
static BodyPiece CutForCluster(int start, const Opportunities &found)
{
    if (found.lastBreak > start)
        return BodyPiece{start, found.lastBreak, found.longRunBefore, true, false, true};
    return BodyPiece{start, found.clusterCut, true, true, false, false};
}

BodyPiece PieceAt(const char *text, int length, int start)
{
    bool bidi = false, blanks = false;
    const int limit = PieceLimit(text, length, start, &bidi, &blanks);
    if (limit == length || text[limit] == '\n' || text[limit] == '\r')
    {
        // The whole paragraph, with its line break.
        const Opportunities found = Examine(text, start, limit, limit);
        if (found.clusterCut >= 0) return CutForCluster(start, found);
        int end = limit;
        if (end < length)
            end += text[end] == '\r' && end + 1 < length && text[end + 1] == '\n' ? 2 : 1;
        return BodyPiece{start, end, found.longRun, false, false, found.lastBreak > start};
    }
    // A part of a long paragraph.
    const int windowEnd = CharacterStartAtOrBefore(text, limit);
    const Opportunities found =
        Examine(text, start, windowEnd, ContextEnd(text, length, windowEnd));
    if (found.clusterCut >= 0) return CutForCluster(start, found);
    if (found.lastBreak > start)
        return BodyPiece{start, found.lastBreak, found.longRunBefore, true, !bidi && !blanks, true};
    if (found.lastCluster > start)
        return BodyPiece{start, found.lastCluster, true, true, !bidi && !blanks, false};
    return BodyPiece{start, windowEnd, true, true, !bidi && !blanks, false};
}

bool PiecesJoin(bool joins, bool wraps, const BodyPiece &next)
{
    return joins && (next.wrapsAtCharacters == wraps || (wraps && !next.breaksInside));
}

static bool JoinsNext(const BodyPiece &piece, const BodyPiece &next)
{
    return PiecesJoin(piece.joins, piece.wrapsAtCharacters, next);
}

int LeadingLength(const char *text, int length)
{
    int offset = 0;
    while (offset < MIN(length, kLeadingBytes))
    {
        const BodyPiece piece = PieceAt(text, length, offset);
        offset = piece.end;
        // Pieces wrapping at characters join in the view, which Pango lays out at a cost
        // growing with the square of a paragraph's length: about a piece of them goes in
        // before the box opens, the rest once the view can be cut where it wraps them.
        if (piece.wrapsAtCharacters && piece.joins) break;
    }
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
        if (piece.hiddenBreak &&
            (piece.end == length || !JoinsNext(piece, PieceAt(text, length, piece.end))))
            part += '\n';
        offset = piece.end;
    }
    return parts;
}

void AddPieceForMeasuring(MeasuredParts *parts, const char *text, int length, int start)
{
    const BodyPiece piece = PieceAt(text, length, start);
    std::string &part = piece.wrapsAtCharacters ? parts->wrapAtCharacters : parts->wrapAtWords;
    part.append(text + start, static_cast<size_t>(piece.end - start));
    if (part.back() != '\n' && part.back() != '\r') part += '\n';
}

CharacterWidths ColumnWidths()
{
    CharacterWidths widths = {};
    for (int &width : widths.ascii)
        width = 1;
    widths.other = 1;
    return widths;
}

// The width after a character beginning with byte, from width.
// Where a line's surveyed width stops growing: far wider than any screen, and a line of
// tabs as long as the kernel's whole argument space would pass an int.
static const int kWidestSurveyed = G_MAXINT / 2;

static int WidthAfter(int width, unsigned char byte, const CharacterWidths &widths)
{
    if (width >= kWidestSurveyed) return width;
    if (byte == '\t')
    {
        const int tab = MAX(1, 8 * widths.ascii[static_cast<unsigned char>(' ')]);
        return (width / tab + 1) * tab;
    }
    if (byte < 0x80) return width + widths.ascii[byte];
    if ((byte & 0xC0) == 0x80) return width;
    return width + (byte >= 0xE1 ? 2 : 1) * widths.other;
}

// The few largest scores, with where each was found.
struct Leaders
{
    struct Entry
    {
        int score;
        int at;
    };
    Entry entries[kWidestLines] = {};
    int count = 0;

    void Offer(int score, int at)
    {
        if (count == kWidestLines && score <= entries[count - 1].score) return;
        int i = count < kWidestLines ? count++ : count - 1;
        for (; i > 0 && entries[i - 1].score < score; --i)
            entries[i] = entries[i - 1];
        entries[i] = Entry{score, at};
    }
};

RestSurvey SurveyRest(const char *text, int from, int length, const CharacterWidths &widths)
{
    RestSurvey survey = {{}, 0, 1, {}};
    Leaders longest, blankest;
    int lineStart = from, column = 0, blanks = 0, blankStart = from, blankColumn = 0;
    const unsigned char *bytes = reinterpret_cast<const unsigned char *>(text);
    for (int at = from; at <= length; ++at)
    {
        const unsigned char byte = at < length ? bytes[at] : '\n';
        if (byte > ' ' && byte < 0x80) // most of most texts: a printable ASCII character
        {
            if (blanks > 1) blankest.Offer(column - blankColumn, blankStart);
            blanks = 0;
            if (column < kWidestSurveyed) column += widths.ascii[byte];
            continue;
        }
        if (byte == '\n' || byte == '\r')
        {
            if (blanks > 0) blankest.Offer(column - blankColumn, blankStart);
            if (at > lineStart) longest.Offer(column, lineStart);
            if (at == length) break;
            if (byte == '\r' && at + 1 < length && text[at + 1] == '\n') ++at;
            if (survey.lines <= kSurveyedLines) survey.widths.push_back(column);
            ++survey.lines;
            lineStart = at + 1;
            column = blanks = 0;
            continue;
        }
        const bool blank = byte == ' ' || byte == '\t';
        if (blank && blanks++ == 0)
        {
            blankStart = at;
            blankColumn = column;
        }
        else if (!blank && blanks > 0)
        {
            if (blanks > 1) blankest.Offer(column - blankColumn, blankStart);
            blanks = 0;
        }
        column = WidthAfter(column, byte, widths);
    }
    if (survey.lines <= kSurveyedLines)
        survey.widths.push_back(column);
    else
        survey.widths = {};
    // Both leaders' starts, in the order of the text, each once.
    std::vector<int> starts;
    for (const Leaders *leaders : {&longest, &blankest})
        for (int i = 0; i < leaders->count; ++i)
            starts.push_back(leaders->entries[i].at);
    std::sort(starts.begin(), starts.end());
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    for (const int start : starts)
        survey.widest[survey.widestCount++] = start;
    return survey;
}
