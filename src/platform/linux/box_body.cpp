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
    int lastBreak;      // the last place inside where a line may break, or start
    int lastCluster;    // the last boundary inside between characters shown apart, or start
    int clusterCut;     // where a cluster grew longer than kLongestClusterBytes, or -1
    bool longRun;       // a run longer than kLongestWordBytes, anywhere
    bool longRunBefore; // such a run before lastBreak
};

static Opportunities Examine(const char *text, int start, int end, int contextEnd)
{
    Opportunities found = {start, start, -1, false, false};
    const int from = ContextStart(text, start);
    int characters = 0;
    g_autofree PangoLogAttr *attrs = AttributesOf(text, from, contextEnd, &characters);

    // A run is measured from a break to its last character that is not white.
    int runStart = start, ink = start;
    const char *at = text + from;
    int i = 0;
    for (; i < characters && at < text + start; ++i)
        at = g_utf8_next_char(at);
    const int first = i;
    for (i = first + 1, at = g_utf8_next_char(at); i < characters && at < text + end;
         ++i, at = g_utf8_next_char(at))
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
    if (i > first && i - 1 < characters && !attrs[i - 1].is_white) ink = end;
    found.longRun = found.longRun || ink - runStart > kLongestWordBytes;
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

BodyPiece PieceAt(const char *text, int length, int start)
{
    bool bidi = false, blanks = false;
    const int limit = PieceLimit(text, length, start, &bidi, &blanks);
    if (limit == length || text[limit] == '\n' || text[limit] == '\r')
    {
        // The whole paragraph, with its line break.
        const Opportunities found = Examine(text, start, limit, limit);
        if (found.clusterCut >= 0)
            return BodyPiece{start, found.clusterCut, true, true, false, false};
        int end = limit;
        if (end < length)
            end += text[end] == '\r' && end + 1 < length && text[end + 1] == '\n' ? 2 : 1;
        return BodyPiece{start, end, found.longRun, false, false, found.lastBreak > start};
    }
    // A part of a long paragraph.
    const int windowEnd = CharacterStartAtOrBefore(text, limit);
    const Opportunities found =
        Examine(text, start, windowEnd, ContextEnd(text, length, windowEnd));
    if (found.clusterCut >= 0) return BodyPiece{start, found.clusterCut, true, true, false, false};
    if (found.lastBreak > start)
        return BodyPiece{start, found.lastBreak, found.longRunBefore, true, !bidi && !blanks, true};
    if (found.lastCluster > start)
        return BodyPiece{start, found.lastCluster, true, true, !bidi && !blanks, false};
    return BodyPiece{start, windowEnd, true, true, !bidi && !blanks, false};
}

// Whether the view shows next in the paragraph of a piece that joins the next one and
// wraps as `wraps` says: where next wraps alike, or where it holds no place to break, so
// that wrapping it at characters is wrapping it at words.
static bool Joins(bool joins, bool wraps, const BodyPiece &next)
{
    return joins && (next.wrapsAtCharacters == wraps || (wraps && !next.breaksInside));
}

static bool JoinsNext(const BodyPiece &piece, const BodyPiece &next)
{
    return Joins(piece.joins, piece.wrapsAtCharacters, next);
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

static void Insert(BoxBody *body, const char *text, int length, GtkTextTag *tag)
{
    GtkTextIter end;
    gtk_text_buffer_get_end_iter(body->buffer, &end);
    gtk_text_buffer_insert_with_tags(body->buffer, &end, text, length, tag, nullptr);
}

// The base direction of the text's paragraph in the buffer's last, as the view finds a
// paragraph's (its first letter of a strong direction), as the mark a cut of it holds:
// a neutral paragraph's pieces are neutral too (a word joiner), and take the direction
// of the paragraphs before them, as the whole would.
static const char *DirectionMark(BoxBody *body)
{
    if (body->direction < 0)
    {
        int end = body->paragraph;
        while (end < body->length && body->text[end] != '\n' && body->text[end] != '\r')
            ++end;
        // As GTK finds each of its paragraphs' direction.
        G_GNUC_BEGIN_IGNORE_DEPRECATIONS
        body->direction = static_cast<int>(
            pango_find_base_dir(body->text + body->paragraph, end - body->paragraph));
        G_GNUC_END_IGNORE_DEPRECATIONS
    }
    switch (static_cast<PangoDirection>(body->direction))
    {
    case PANGO_DIRECTION_LTR:
        return "\u200E";
    case PANGO_DIRECTION_RTL:
        return "\u200F";
    default:
        return "\u2060";
    }
}

// A cut at `at` in the buffer's last paragraph (the buffer's end, or where the view
// starts a line in it): noted first, so that whoever hears of the insertion finds it a
// cut; its characters take the wrapping of the piece after them, which a paragraph of the
// view takes from its first character.
static void InsertCut(BoxBody *body, GtkTextIter *at, bool wraps)
{
    GtkTextIter end;
    gtk_text_buffer_get_end_iter(body->buffer, &end);
    const BodyCut cut = {
        body->shown - (gtk_text_iter_get_line_index(&end) - gtk_text_iter_get_line_index(at)),
        body->shownCharacters - (gtk_text_iter_get_offset(&end) - gtk_text_iter_get_offset(at))};
    g_array_append_val(body->cuts, cut);
    gtk_text_buffer_insert_with_tags(body->buffer, at, "\n", 1, body->hiddenBreak, nullptr);
    // Shown (a mark has no width), since GTK maps a line's offsets to its layout's as if no
    // text before them were invisible.
    gtk_text_buffer_insert_with_tags(body->buffer, at, DirectionMark(body), -1,
                                     wraps ? body->charWrap : nullptr, nullptr);
}

// A paragraph of the view from which no line is cut more: about as long as this, in
// bytes, holding no start of a line the view could be cut at (one line of blanks).
static const int kLongestUncut = 4 * kPieceBytes;

// The buffer's last paragraph, while it goes on in the text and is longer than two
// pieces, cut where the view starts its first line past a piece's length (never its
// last line, which more of the text may still join).
static void CutOpenParagraph(BoxBody *body)
{
    if (body->view == nullptr || !body->open || !body->openJoins) return;
    for (;;)
    {
        GtkTextIter end, at;
        gtk_text_buffer_get_end_iter(body->buffer, &end);
        // (A paragraph wrapping at characters costs Pango the square of its length.)
        const int longest = body->openWraps ? kPieceBytes : 2 * kPieceBytes;
        if (gtk_text_iter_get_line_index(&end) <= longest) return;
        const int line = gtk_text_iter_get_line(&end);
        at = end;
        gtk_text_iter_set_line_offset(&at, 0);
        bool found = false;
        while (gtk_text_view_forward_display_line(body->view, &at) &&
               gtk_text_iter_get_line(&at) == line)
            if (gtk_text_iter_get_line_index(&at) >= longest / 2)
            {
                found = true;
                break;
            }
        GtkTextIter next = at;
        if (!found || !gtk_text_view_forward_display_line(body->view, &next) ||
            gtk_text_iter_get_line(&next) != line)
        {
            if (gtk_text_iter_get_line_index(&end) > kLongestUncut)
            {
                InsertCut(body, &end, body->openWraps);
                body->openJoins = false;
            }
            return;
        }
        InsertCut(body, &at, body->openWraps);
    }
}

// The text up to about `to` (whole pieces) at the end of the buffer: pieces that wrap
// alike and go on in one paragraph of the view in one insertion (those joined, of
// about a piece's length, after which the view's paragraph is cut where it breaks).
static void AppendPieces(BoxBody *body, int to)
{
    while (body->shown < to)
    {
        const int from = body->shown;
        BodyPiece piece = PieceAt(body->text, body->length, from);
        const bool joined = body->open && Joins(body->openJoins, body->openWraps, piece);
        if (body->open && !joined)
        {
            GtkTextIter end;
            gtk_text_buffer_get_end_iter(body->buffer, &end);
            InsertCut(body, &end, piece.wrapsAtCharacters);
        }
        const bool wraps = joined ? body->openWraps : piece.wrapsAtCharacters;
        int paragraph = body->open ? body->paragraph : from;
        while (piece.end < to && (!piece.hiddenBreak || piece.end - from < kPieceBytes))
        {
            const BodyPiece next = PieceAt(body->text, body->length, piece.end);
            if (piece.hiddenBreak ? !Joins(piece.joins, wraps, next)
                                  : next.wrapsAtCharacters != wraps)
                break;
            if (!piece.hiddenBreak) paragraph = next.start;
            piece = next;
        }
        Insert(body, body->text + from, piece.end - from, wraps ? body->charWrap : nullptr);
        body->shown = piece.end;
        body->shownCharacters +=
            static_cast<int>(g_utf8_strlen(body->text + from, piece.end - from));
        if (paragraph != body->paragraph) body->direction = -1;
        body->paragraph = paragraph;
        body->open = piece.hiddenBreak;
        body->openJoins = piece.joins;
        body->openWraps = wraps;
        CutOpenParagraph(body);
    }
}

void CutWhereViewBreaks(BoxBody *body, GtkTextView *view)
{
    body->view = view;
    CutOpenParagraph(body);
}

void StartBody(BoxBody *body, const char *text)
{
    body->text = text;
    body->length = static_cast<int>(strlen(text));
    body->shown = 0;
    body->shownCharacters = 0;
    body->cuts = g_array_new(FALSE, FALSE, sizeof(BodyCut));
    body->appending = 0;
    body->view = nullptr;
    body->open = body->openJoins = body->openWraps = false;
    body->paragraph = 0;
    body->direction = -1;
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

void EndBody(BoxBody *body)
{
    StopAppending(body);
    g_clear_object(&body->buffer);
    if (body->cuts != nullptr) g_array_unref(body->cuts);
    body->cuts = nullptr;
}

static const BodyCut &CutOf(const BoxBody *body, guint index)
{
    return g_array_index(body->cuts, BodyCut, index);
}

// How many cuts lie at or before the text's offset `character`.
static int CutsUpTo(const BoxBody *body, int character)
{
    guint low = 0, high = body->cuts->len;
    while (low < high)
    {
        const guint middle = (low + high) / 2;
        if (CutOf(body, middle).character <= character)
            low = middle + 1;
        else
            high = middle;
    }
    return static_cast<int>(low);
}

int BufferOffsetOf(const BoxBody *body, int character)
{
    if (character < 0) return character;
    const gint64 offset =
        character + static_cast<gint64>(kCutCharacters) * CutsUpTo(body, character);
    return static_cast<int>(MIN(offset, static_cast<gint64>(G_MAXINT)));
}

int TextOffsetOf(const BoxBody *body, int bufferOffset)
{
    if (bufferOffset < 0) return bufferOffset;
    // The cut i's characters are at buffer offsets from character + kCutCharacters * i.
    guint low = 0, high = body->cuts->len;
    while (low < high)
    {
        const guint middle = (low + high) / 2;
        const gint64 at =
            CutOf(body, middle).character + static_cast<gint64>(kCutCharacters) * middle;
        if (at < bufferOffset)
            low = middle + 1;
        else
            high = middle;
    }
    if (low > 0)
    {
        // Inside the last cut before it: the character after that cut.
        const BodyCut &cut = CutOf(body, low - 1);
        const gint64 at = cut.character + static_cast<gint64>(kCutCharacters) * (low - 1);
        if (bufferOffset < at + kCutCharacters) return cut.character;
    }
    return static_cast<int>(bufferOffset - static_cast<gint64>(kCutCharacters) * low);
}

int ByteOffsetOf(const BoxBody *body, int character)
{
    if (character <= 0) return 0;
    if (character >= body->shownCharacters) return body->shown;
    const int before = CutsUpTo(body, character);
    const BodyCut from = before > 0 ? CutOf(body, static_cast<guint>(before - 1)) : BodyCut{0, 0};
    return static_cast<int>(
        g_utf8_offset_to_pointer(body->text + from.byte, character - from.character) - body->text);
}

gchar *TextBetween(const BoxBody *body, int start, int end)
{
    const int from = ByteOffsetOf(body, start), to = ByteOffsetOf(body, end);
    return g_strndup(body->text + MIN(from, to), static_cast<gsize>(ABS(to - from)));
}

int CutNear(const BoxBody *body, int character, bool after)
{
    const int upTo = CutsUpTo(body, character);
    if (after)
    {
        const int index =
            upTo > 0 && CutOf(body, static_cast<guint>(upTo - 1)).character == character ? upTo - 1
                                                                                         : upTo;
        return index < static_cast<int>(body->cuts->len)
                   ? CutOf(body, static_cast<guint>(index)).character
                   : -1;
    }
    return upTo > 0 ? CutOf(body, static_cast<guint>(upTo - 1)).character : -1;
}

int CutAt(const BoxBody *body, int character)
{
    const int index = CutsUpTo(body, character) - 1;
    return index >= 0 && CutOf(body, static_cast<guint>(index)).character == character ? index : -1;
}

PangoLogAttr AttributesAtCut(const BoxBody *body, int cut)
{
    const int at = CutOf(body, static_cast<guint>(cut)).byte;
    const int from = ContextStart(body->text, at);
    int characters = 0;
    g_autofree PangoLogAttr *attrs =
        AttributesOf(body->text, from, ContextEnd(body->text, body->length, at), &characters);
    return attrs[g_utf8_strlen(body->text + from, at - from)];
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
    RestSurvey survey = {{}, 0, 1, g_array_new(FALSE, FALSE, sizeof(int))};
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
            if (survey.lines <= kSurveyedLines) g_array_append_val(survey.widths, column);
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
        g_array_append_val(survey.widths, column);
    else
        g_clear_pointer(&survey.widths, g_array_unref);
    // Both leaders' starts, in order, each once (picked smallest first: shifting an
    // array along would be an inline memmove).
    for (int last = -1;;)
    {
        int next = G_MAXINT;
        for (const Leaders *leaders : {&longest, &blankest})
            for (int i = 0; i < leaders->count; ++i)
                if (leaders->entries[i].at > last) next = MIN(next, leaders->entries[i].at);
        if (next == G_MAXINT) break;
        survey.widest[survey.widestCount++] = last = next;
    }
    return survey;
}

void FreeRestSurvey(RestSurvey *survey)
{
    g_clear_pointer(&survey->widths, g_array_unref);
}
