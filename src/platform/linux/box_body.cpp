// Cutting the box's text into the view's paragraphs, and putting it into the view.
#include "box_body.h"

#include <string.h>

// The rest's first part goes in once the box is drawn, the next ones before redrawing
// (and before the view lays out what came in), so that all of it is in soon; events
// come before either.
static const int kFirstAppendPriority = G_PRIORITY_DEFAULT_IDLE;
static const int kAppendPriority = G_PRIORITY_HIGH_IDLE + 15;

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
static void InsertCut(BoxBody *body, GtkTextIter *at, bool wraps, bool moves)
{
    GtkTextIter end;
    gtk_text_buffer_get_end_iter(body->buffer, &end);
    const BodyCut cut = {
        body->shown - (gtk_text_iter_get_line_index(&end) - gtk_text_iter_get_line_index(at)),
        body->shownCharacters - (gtk_text_iter_get_offset(&end) - gtk_text_iter_get_offset(at)),
        moves};
    g_array_append_val(body->cuts, cut);
    gtk_text_buffer_insert_with_tags(body->buffer, at, "\n", 1, body->hiddenBreak, nullptr);
    // Shown (a mark has no width), since GTK maps a line's offsets to its layout's as if no
    // text before them were invisible.
    gtk_text_buffer_insert_with_tags(body->buffer, at, DirectionMark(body), -1,
                                     wraps ? body->charWrap : nullptr, nullptr);
}

// Whether the view's line from `start` to `end` (the next line's start) is as wide once
// the paragraph is cut at `end`: Pango gives the blank a line wraps after no width, but
// keeps a paragraph's last blank, which may then reach past the view's width (the view
// would ask for that much more, and the box grow by it).
static bool KeepsWidthWhenCut(GtkTextView *view, const GtkTextIter *start, const GtkTextIter *end)
{
    GtkTextIter last = *end;
    if (!gtk_text_iter_backward_char(&last) || !g_unichar_isspace(gtk_text_iter_get_char(&last)))
        return true;
    g_autofree gchar *text = gtk_text_iter_get_slice(start, end);
    PangoLayout *layout = gtk_widget_create_pango_layout(GTK_WIDGET(view), text);
    int width = 0;
    pango_layout_get_size(layout, &width, nullptr);
    g_object_unref(layout);
    GdkRectangle visible;
    gtk_text_view_get_visible_rect(view, &visible);
    GtkBorder padding;
    GtkStyleContext *style = gtk_widget_get_style_context(GTK_WIDGET(view));
    gtk_style_context_get_padding(style, gtk_style_context_get_state(style), &padding);
    const int room = visible.width - gtk_text_view_get_left_margin(view) -
                     gtk_text_view_get_right_margin(view) - padding.left - padding.right -
                     gtk_text_view_get_indent(view);
    // (The view asks for a pixel more than its widest line, for a caret after it.)
    return (width + PANGO_SCALE - 1) / PANGO_SCALE < room;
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
        GtkTextIter lineStart = at;
        while (gtk_text_view_forward_display_line(body->view, &at) &&
               gtk_text_iter_get_line(&at) == line)
        {
            if (gtk_text_iter_get_line_index(&at) >= longest / 2 &&
                KeepsWidthWhenCut(body->view, &lineStart, &at))
            {
                found = true;
                break;
            }
            lineStart = at;
        }
        GtkTextIter next = at;
        if (!found || !gtk_text_view_forward_display_line(body->view, &next) ||
            gtk_text_iter_get_line(&next) != line)
        {
            if (gtk_text_iter_get_line_index(&end) > kLongestUncut)
            {
                InsertCut(body, &end, body->openWraps, false);
                body->openJoins = false;
            }
            return;
        }
        InsertCut(body, &at, body->openWraps, true);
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
        const bool joined = body->open && PiecesJoin(body->openJoins, body->openWraps, piece);
        if (body->open && !joined)
        {
            GtkTextIter end;
            gtk_text_buffer_get_end_iter(body->buffer, &end);
            InsertCut(body, &end, piece.wrapsAtCharacters, false);
        }
        const bool wraps = joined ? body->openWraps : piece.wrapsAtCharacters;
        int paragraph = body->open ? body->paragraph : from;
        while (piece.end < to && (!piece.hiddenBreak || piece.end - from < kPieceBytes))
        {
            const BodyPiece next = PieceAt(body->text, body->length, piece.end);
            if (piece.hiddenBreak ? !PiecesJoin(piece.joins, wraps, next)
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

static void WatchWidth(BoxBody *body, GtkTextView *view);

void CutWhereViewBreaks(BoxBody *body, GtkTextView *view)
{
    body->view = view;
    WatchWidth(body, view);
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
    body->cutWidth = -1;
    body->recutting = 0;
    body->recutFrom = 0;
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
    if (body->recutting != 0) g_source_remove(body->recutting);
    body->recutting = 0;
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
    const BodyCut from =
        before > 0 ? CutOf(body, static_cast<guint>(before - 1)) : BodyCut{0, 0, false};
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

// The buffer offset of the cut `index`'s line feed.
static int CutStartOf(const BoxBody *body, guint index)
{
    return CutOf(body, index).character + kCutCharacters * static_cast<int>(index);
}

int CutStartingAt(const BoxBody *body, int offset)
{
    const int index = CutAt(body, TextOffsetOf(body, offset));
    return index >= 0 && CutStartOf(body, static_cast<guint>(index)) == offset ? index : -1;
}

// A cut that moves at `at`, a start of a display line inside a paragraph of the view
// (never at a cut), with the mark of that paragraph's direction as the view finds it
// (after a cut, that cut's own mark).
static void InsertCutAt(BoxBody *body, GtkTextIter *at, const GtkTextIter *paragraph,
                        const GtkTextIter *paragraphEnd)
{
    g_autofree gchar *line = gtk_text_iter_get_slice(paragraph, paragraphEnd);
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    const PangoDirection direction = pango_find_base_dir(line, -1);
    G_GNUC_END_IGNORE_DEPRECATIONS
    const char *mark = direction == PANGO_DIRECTION_LTR   ? "\u200E"
                       : direction == PANGO_DIRECTION_RTL ? "\u200F"
                                                          : "\u2060";
    const int character = TextOffsetOf(body, gtk_text_iter_get_offset(at));
    const bool wraps = gtk_text_iter_has_tag(at, body->charWrap);
    const BodyCut cut = {ByteOffsetOf(body, character), character, true};
    g_array_insert_val(body->cuts, static_cast<guint>(CutsUpTo(body, character)), cut);
    gtk_text_buffer_insert_with_tags(body->buffer, at, "\n", 1, body->hiddenBreak, nullptr);
    gtk_text_buffer_insert_with_tags(body->buffer, at, mark, -1, wraps ? body->charWrap : nullptr,
                                     nullptr);
}

// The cut `index`'s characters out of the buffer (no offset of the text changes, and the
// view's accessible object tells no deletion of them).
static void RemoveCut(BoxBody *body, guint index)
{
    GtkTextIter start, end;
    const int offset = CutStartOf(body, index);
    gtk_text_buffer_get_iter_at_offset(body->buffer, &start, offset);
    gtk_text_buffer_get_iter_at_offset(body->buffer, &end, offset + kCutCharacters);
    gtk_text_buffer_delete(body->buffer, &start, &end);
    g_array_remove_index(body->cuts, index);
}

// Where to place cuts again next: the paragraph of the view holding the first cut that
// moves at or after the text's `after`; false where there is none.
static bool SeekMovingCut(BoxBody *body, int after)
{
    for (guint index = static_cast<guint>(CutsUpTo(body, after - 1)); index < body->cuts->len;
         ++index)
        if (CutOf(body, index).moves)
        {
            GtkTextIter start;
            gtk_text_buffer_get_iter_at_offset(body->buffer, &start, CutStartOf(body, index));
            gtk_text_iter_set_line_offset(&start, 0);
            body->recutFrom = TextOffsetOf(body, gtk_text_iter_get_offset(&start));
            return true;
        }
    return false;
}

// One step of placing the cuts again at the view's width, on the paragraph of the view
// at body->recutFrom, as the text went in: one up to two pieces long takes the next
// paragraph where a cut that moves ends it; a longer one is cut where the view starts its
// first line past a piece's length (never its last line). Adds the bytes looked at to
// `done`; false once no cut is left to place again.
static bool RecutStep(BoxBody *body, int *done)
{
    GtkTextIter start, end;
    gtk_text_buffer_get_iter_at_offset(body->buffer, &start, BufferOffsetOf(body, body->recutFrom));
    gtk_text_iter_set_line_offset(&start, 0);
    end = start;
    if (!gtk_text_iter_ends_line(&end)) gtk_text_iter_forward_to_line_end(&end);
    const int bytes = gtk_text_iter_get_line_index(&end);
    *done += bytes + 1;
    const int ending =
        gtk_text_iter_is_end(&end) ? -1 : CutStartingAt(body, gtk_text_iter_get_offset(&end));
    const int longest =
        gtk_text_iter_has_tag(&start, body->charWrap) ? kPieceBytes : 2 * kPieceBytes;
    if (bytes > longest)
    {
        const int line = gtk_text_iter_get_line(&start);
        GtkTextIter at = start, lineStart = start;
        while (gtk_text_view_forward_display_line(body->view, &at) &&
               gtk_text_iter_get_line(&at) == line)
        {
            if (gtk_text_iter_get_line_index(&at) >= longest / 2 &&
                KeepsWidthWhenCut(body->view, &lineStart, &at))
            {
                GtkTextIter next = at;
                if (!gtk_text_view_forward_display_line(body->view, &next) ||
                    gtk_text_iter_get_line(&next) != line)
                    break;
                const int character = TextOffsetOf(body, gtk_text_iter_get_offset(&at));
                InsertCutAt(body, &at, &start, &end);
                body->recutFrom = character;
                return true;
            }
            lineStart = at;
        }
    }
    else if (ending >= 0 && CutOf(body, static_cast<guint>(ending)).moves)
    {
        RemoveCut(body, static_cast<guint>(ending));
        return true;
    }
    if (gtk_text_iter_is_end(&end)) return false;
    return SeekMovingCut(body, TextOffsetOf(body, gtk_text_iter_get_offset(&end)) + 1);
}

static gboolean RecutTurn(gpointer data)
{
    BoxBody *body = static_cast<BoxBody *>(data);
    int done = 0;
    while (done < kAppendBytes)
        if (!RecutStep(body, &done))
        {
            body->recutting = 0;
            return G_SOURCE_REMOVE;
        }
    return G_SOURCE_CONTINUE;
}

static void OnViewAllocated(GtkWidget *, GdkRectangle *allocation, gpointer data)
{
    BoxBody *body = static_cast<BoxBody *>(data);
    if (allocation->width == body->cutWidth || body->cuts == nullptr) return;
    body->cutWidth = allocation->width;
    // From the text's start (the view lays out lines anew for its width anyway).
    if (!SeekMovingCut(body, 0)) return;
    if (body->recutting == 0)
        body->recutting = g_idle_add_full(kAppendPriority, RecutTurn, body, nullptr);
}

static void OnViewDestroyed(GtkWidget *, gpointer data)
{
    BoxBody *body = static_cast<BoxBody *>(data);
    if (body->recutting != 0) g_source_remove(body->recutting);
    body->recutting = 0;
    body->view = nullptr;
}

static void WatchWidth(BoxBody *body, GtkTextView *view)
{
    body->cutWidth = gtk_widget_get_allocated_width(GTK_WIDGET(view));
    g_signal_connect_after(view, "size-allocate", G_CALLBACK(OnViewAllocated), body);
    g_signal_connect(view, "destroy", G_CALLBACK(OnViewDestroyed), body);
}

UncutText::UncutText(const BoxBody *body, int offset, int reach)
    : buffer(gtk_text_buffer_new(nullptr)), from(MAX(0, offset - reach)),
      to(static_cast<int>(
          MIN(static_cast<gint64>(body->shownCharacters), static_cast<gint64>(offset) + reach))),
      count(body->shownCharacters)
{
    const int start = ByteOffsetOf(body, from), end = ByteOffsetOf(body, to);
    gtk_text_buffer_set_text(buffer, body->text + start, end - start);
}

UncutText::~UncutText()
{
    g_object_unref(buffer);
}

bool UncutText::Holds(int start, int end) const
{
    return (start > from + kMargin || from == 0) && (end < to - kMargin || to == count);
}
