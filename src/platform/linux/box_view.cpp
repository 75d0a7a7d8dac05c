// The box's text view as the keys move its caret (box_view.h): across the body's cuts
// as in the text without them.
#include "box_view.h"

#include "box_access.h"
#include "box_body.h"

static const char kMovingCaret[] = "tellbox-moving-caret";

bool CaretIsMoving(GtkTextView *view)
{
    return g_object_get_data(G_OBJECT(view), kMovingCaret) != nullptr;
}

void BrowseWithCaret(GtkTextView *view)
{
    gtk_text_view_set_cursor_visible(view, TRUE);
    GtkTextBuffer *buffer = gtk_text_view_get_buffer(view);
    GtkTextIter start;
    gtk_text_buffer_get_start_iter(buffer, &start);
    gtk_text_buffer_place_cursor(buffer, &start);
}

static const char kCaretBefore[] = "tellbox-caret-before";

static void BeforeCaretMoves(GtkTextView *view, GtkMovementStep, gint, gboolean, gpointer data)
{
    g_object_set_data(G_OBJECT(view), kMovingCaret, GINT_TO_POINTER(1));
    const BoxBody *body = static_cast<const BoxBody *>(data);
    if (body->cuts == nullptr) return;
    GtkTextBuffer *buffer = gtk_text_view_get_buffer(view);
    const int before = TextOffsetOf(body, MarkOffset(buffer, gtk_text_buffer_get_insert(buffer)));
    g_object_set_data(G_OBJECT(view), kCaretBefore, GINT_TO_POINTER(before + 1));
}

// The buffer offset of cut's first character (its line feed), or -1 where the text's
// `character` is no cut.
static int CutStart(const BoxBody *body, int character)
{
    return CutAt(body, character) < 0 ? -1 : BufferOffsetOf(body, character) - kCutCharacters;
}

// Whether the view lays out the paragraph holding the text's `character` right to left:
// its buffer line's first letter of a strong direction (a cut's mark, after a cut).
static bool RightToLeftLine(const BoxBody *body, GtkTextBuffer *buffer, int character)
{
    GtkTextIter at;
    gtk_text_buffer_get_iter_at_offset(buffer, &at, BufferOffsetOf(body, character));
    gtk_text_iter_set_line_offset(&at, 0);
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    for (; !gtk_text_iter_ends_line(&at); gtk_text_iter_forward_char(&at))
        switch (pango_unichar_direction(gtk_text_iter_get_char(&at)))
        {
        case PANGO_DIRECTION_RTL:
            return true;
        case PANGO_DIRECTION_LTR:
            return false;
        default:
            break;
        }
    G_GNUC_END_IGNORE_DEPRECATIONS
    return false;
}

// The lines on both sides of the cut at the text's `at`, uncut, laid out as the view lays
// them out, around the text's `character`: where the view holds right-to-left letters there
// (elsewhere GTK's own moves are the whole text's), and the layout's lines are the view's.
struct Excerpt
{
    PangoLayout *layout = nullptr;
    int from = 0;     // the text's offset of the layout's start
    int start = 0;    // and its byte
    int length = 0;   // the layout's bytes
    int index = 0;    // character's byte in the layout
    int cutIndex = 0; // the cut's
    bool rightToLeft = false;

    Excerpt() = default;
    ~Excerpt() { g_clear_object(&layout); }
    Excerpt(const Excerpt &) = delete;
    Excerpt &operator=(const Excerpt &) = delete;

    // The text's offset of a byte in the layout, and trailing characters on.
    int TextOffset(const BoxBody *body, int byte, int trailing) const
    {
        const char *moved = g_utf8_offset_to_pointer(body->text + start + byte, trailing);
        return from + static_cast<int>(g_utf8_pointer_to_offset(body->text + start, moved));
    }
};

static bool ExcerptAt(const BoxBody *body, GtkTextView *view, int at, int character,
                      Excerpt *excerpt)
{
    GtkTextBuffer *buffer = gtk_text_view_get_buffer(view);
    const int cut = at < 0 ? -1 : CutStart(body, at);
    if (cut < 0) return false;
    GtkTextIter first, last;
    gtk_text_buffer_get_iter_at_offset(buffer, &first, cut);
    // A line more on either side: Pango moves otherwise off a layout's first and last lines.
    gtk_text_view_backward_display_line_start(view, &first);
    gtk_text_view_backward_display_line(view, &first);
    gtk_text_buffer_get_iter_at_offset(buffer, &last, cut + kCutCharacters);
    for (int lines = 0; lines < 2; ++lines)
        if (!gtk_text_view_forward_display_line(view, &last))
            gtk_text_buffer_get_end_iter(buffer, &last);
    const int from = TextOffsetOf(body, gtk_text_iter_get_offset(&first));
    const int to = TextOffsetOf(body, gtk_text_iter_get_offset(&last));
    const int start = ByteOffsetOf(body, from), end = ByteOffsetOf(body, to);
    // Where no letter is right-to-left, GTK's own move is the whole text's.
    bool bidi = false;
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    for (const char *c = body->text + start; c < body->text + end && !bidi; c = g_utf8_next_char(c))
        bidi = pango_unichar_direction(g_utf8_get_char(c)) == PANGO_DIRECTION_RTL;
    G_GNUC_END_IGNORE_DEPRECATIONS
    if (!bidi) return false;
    PangoContext *context = gtk_widget_create_pango_context(GTK_WIDGET(view));
    const bool rightToLeft = RightToLeftLine(body, buffer, character);
    pango_context_set_base_dir(context, rightToLeft ? PANGO_DIRECTION_RTL : PANGO_DIRECTION_LTR);
    g_autoptr(PangoLayout) layout = pango_layout_new(context);
    g_object_unref(context);
    pango_layout_set_auto_dir(layout, FALSE);
    // As GTK aligns a paragraph justified to its start.
    pango_layout_set_alignment(layout, rightToLeft ? PANGO_ALIGN_RIGHT : PANGO_ALIGN_LEFT);
    pango_layout_set_text(layout, body->text + start, end - start);
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    GdkWindow *window = gtk_text_view_get_window(view, GTK_TEXT_WINDOW_TEXT);
    const int width = gdk_window_get_width(window) - 1 - gtk_text_view_get_left_margin(view) -
                      gtk_text_view_get_right_margin(view);
    pango_layout_set_width(layout, width * PANGO_SCALE);
    // The lines must be the view's: one of them starting at the cut.
    const int cutByte = ByteOffsetOf(body, at) - start;
    bool cutStarts = false;
    for (PangoLayoutIter *line = pango_layout_get_iter(layout); line != nullptr;)
    {
        // (The line's start: the iterator's index is its first cluster's on screen, its
        // end in a right-to-left line.)
        cutStarts = cutStarts || pango_layout_iter_get_line_readonly(line)->start_index == cutByte;
        if (!pango_layout_iter_next_line(line))
        {
            pango_layout_iter_free(line);
            line = nullptr;
        }
    }
    if (character < from || character >= to || !cutStarts ||
        gtk_text_iter_get_line(&first) == gtk_text_iter_get_line(&last))
        return false;
    excerpt->layout = static_cast<PangoLayout *>(g_steal_pointer(&layout));
    excerpt->from = from;
    excerpt->start = start;
    excerpt->length = end - start;
    excerpt->index = ByteOffsetOf(body, character) - start;
    excerpt->cutIndex = cutByte;
    excerpt->rightToLeft = rightToLeft;
    return true;
}

// GTK moves the strong cursor where the keyboard's direction is the line's, or the cursor
// is split; the weak one otherwise.
static bool MovesStrongCursor(GtkTextView *view, bool rightToLeft)
{
    gboolean split = FALSE;
    g_object_get(gtk_widget_get_settings(GTK_WIDGET(view)), "gtk-split-cursor", &split, nullptr);
    const PangoDirection keys = gdk_keymap_get_direction(
        gdk_keymap_get_for_display(gtk_widget_get_display(GTK_WIDGET(view))));
    return split || (keys == PANGO_DIRECTION_RTL) == rightToLeft;
}

// A visual move by `count` positions from the text's `character` at a cut, as Pango makes
// it in the whole paragraph (-1 where the excerpt cannot tell, or the move leaves it).
static int VisualMove(const BoxBody *body, GtkTextView *view, int at, int character, int count)
{
    Excerpt excerpt;
    if (!ExcerptAt(body, view, at, character, &excerpt)) return -1;
    const bool strong = MovesStrongCursor(view, excerpt.rightToLeft);
    int index = excerpt.index, trailing = 0;
    for (int steps = ABS(count); steps > 0; --steps)
    {
        pango_layout_move_cursor_visually(excerpt.layout, strong, index, trailing,
                                          count > 0 ? 1 : -1, &index, &trailing);
        if (index < 0 || index >= excerpt.length) return -1;
    }
    return excerpt.TextOffset(body, index, trailing);
}

// A move by `count` display lines from the text's `character` next to a cut, as GTK makes
// it in the whole paragraph: to the strong cursor's x on the line `count` lines on, where a
// line on either side of the move is the cut's (-1 where the excerpt cannot tell).
static int LineMove(const BoxBody *body, GtkTextView *view, int at, int character, int count)
{
    Excerpt excerpt;
    if (!ExcerptAt(body, view, at, character, &excerpt)) return -1;
    int line = 0, x = 0;
    pango_layout_index_to_line_x(excerpt.layout, excerpt.index, FALSE, &line, &x);
    int cutLine = 0;
    pango_layout_index_to_line_x(excerpt.layout, excerpt.cutIndex, FALSE, &cutLine, &x);
    const int target = line + count;
    if (target < 0 || target >= pango_layout_get_line_count(excerpt.layout) ||
        (line != cutLine && line != cutLine - 1 && target != cutLine && target != cutLine - 1))
        return -1;
    PangoRectangle strong;
    pango_layout_get_cursor_pos(excerpt.layout, excerpt.index, &strong, nullptr);
    PangoLayoutIter *lines = pango_layout_get_iter(excerpt.layout);
    for (int i = 0; i < target; ++i)
        pango_layout_iter_next_line(lines);
    PangoRectangle extent;
    pango_layout_iter_get_line_extents(lines, nullptr, &extent);
    PangoLayoutLine *targetLine = pango_layout_iter_get_line_readonly(lines);
    int index = 0, trailing = 0;
    pango_layout_line_x_to_index(targetLine, strong.x - extent.x, &index, &trailing);
    pango_layout_iter_free(lines);
    return excerpt.TextOffset(body, index, trailing);
}

// The text's paragraphs in the buffer, whose lines end at each cut as well: GTK's own
// steps by lines, taken by the text's paragraphs instead.

// Whether `at` is at a cut's line feed: a line of the buffer ends, the text's paragraph
// goes on.
static bool AtCut(const BoxBody *body, const GtkTextIter *at)
{
    return CutStartingAt(body, gtk_text_iter_get_offset(at)) >= 0;
}

// As gtk_text_iter_ends_line.
static bool EndsParagraph(const BoxBody *body, const GtkTextIter *at)
{
    return gtk_text_iter_ends_line(at) && !AtCut(body, at);
}

// As gtk_text_iter_set_line_offset(at, 0).
static void ToParagraphStart(const BoxBody *body, GtkTextIter *at)
{
    for (;;)
    {
        gtk_text_iter_set_line_offset(at, 0);
        GtkTextIter before = *at;
        if (!gtk_text_iter_backward_char(&before) || !AtCut(body, &before)) return;
        *at = before;
    }
}

// As gtk_text_iter_forward_line: false where it reached the end instead.
static bool ForwardParagraph(const BoxBody *body, GtkTextIter *at)
{
    for (;;)
    {
        if (!gtk_text_iter_ends_line(at)) gtk_text_iter_forward_to_line_end(at);
        const bool cut = AtCut(body, at);
        if (!gtk_text_iter_forward_line(at)) return false;
        if (!cut) return true;
    }
}

// As gtk_text_iter_forward_to_line_end: to the paragraph's end, or where `at` is there
// already, to the next one's.
static void ForwardToParagraphEnd(const BoxBody *body, GtkTextIter *at)
{
    if (EndsParagraph(body, at) && !ForwardParagraph(body, at)) return;
    for (;;)
    {
        if (!gtk_text_iter_ends_line(at)) gtk_text_iter_forward_to_line_end(at);
        if (!AtCut(body, at)) return;
        gtk_text_iter_forward_chars(at, kCutCharacters);
    }
}

// GTK's move by paragraphs (Ctrl+Down and Ctrl+Up) or to a paragraph's ends, step for
// step, over the text's paragraphs: forward, to the end of the paragraph and then (as GTK
// does) on to the next one's end; back, to the paragraph's start and on to the one
// before's.
static void MoveByParagraphs(const BoxBody *body, GtkTextIter *at, bool ends, int count)
{
    GtkTextIter start = *at;
    ToParagraphStart(body, &start);
    if (ends)
    {
        if (count < 0)
            *at = start;
        else if (!EndsParagraph(body, at))
            ForwardToParagraphEnd(body, at);
        return;
    }
    if (count > 0)
    {
        if (!EndsParagraph(body, at))
        {
            ForwardToParagraphEnd(body, at);
            --count;
        }
        for (; count > 0; --count)
            if (!ForwardParagraph(body, at)) break;
        ForwardToParagraphEnd(body, at);
        return;
    }
    *at = start;
    for (; count < 0; ++count)
    {
        gtk_text_iter_backward_line(at);
        ToParagraphStart(body, at);
    }
}

// The caret `at` where GTK's move left it, as the view without cuts would have it: a cut
// shows nowhere (its characters are the text's one offset, at the start of the line after
// it), so that a move left inside a cut goes on to where the same move ends in the
// whole text:
// - by characters (logical or visual) and words, one step on across the cut where the
//   move did not yet leave its offset, by cursor positions (clusters kept whole) and, by
//   words, to the next word's edge where the text has none at the cut;
// - End on a line that the cut ends, on the line's last character, as on any wrapped line;
// - by display lines (Up, Down) next to a cut, to GTK's virtual cursor x on the line
//   the whole text would give (LineMove); by paragraphs, as GTK moves in the whole text,
//   from where the move began;
// - any other move, at the start of the line after the cut.
static bool MendCaret(const BoxBody *body, GtkTextView *view, GtkTextIter *at, GtkMovementStep step,
                      int count, int before)
{
    GtkTextBuffer *buffer = gtk_text_view_get_buffer(view);
    const int offset = gtk_text_iter_get_offset(at), character = TextOffsetOf(body, offset);
    int cutStart = CutStart(body, character);
    const bool inside = cutStart >= 0 && offset >= cutStart && offset < cutStart + kCutCharacters;
    const bool forward = count > 0;
    switch (step)
    {
    case GTK_MOVEMENT_PARAGRAPHS:
    case GTK_MOVEMENT_PARAGRAPH_ENDS:
        // GTK's own move, made again from where it began over the text's paragraphs.
        gtk_text_buffer_get_iter_at_offset(buffer, at, BufferOffsetOf(body, before));
        MoveByParagraphs(body, at, step == GTK_MOVEMENT_PARAGRAPH_ENDS, count);
        return gtk_text_iter_get_offset(at) != offset;
    case GTK_MOVEMENT_DISPLAY_LINES:
        for (const bool after : {true, false})
        {
            const int moved = LineMove(body, view, CutNear(body, before, after), before, count);
            if (moved >= 0)
            {
                gtk_text_iter_set_offset(at, BufferOffsetOf(body, moved));
                return true;
            }
        }
        if (!inside) return false;
        gtk_text_iter_set_offset(at, cutStart + kCutCharacters);
        return true;
    case GTK_MOVEMENT_DISPLAY_LINE_ENDS:
        if (!inside) return false;
        gtk_text_iter_set_offset(at, forward ? cutStart : cutStart + kCutCharacters);
        if (forward) gtk_text_iter_backward_char(at);
        return true;
    case GTK_MOVEMENT_LOGICAL_POSITIONS:
    case GTK_MOVEMENT_VISUAL_POSITIONS:
    case GTK_MOVEMENT_WORDS: {
        const bool words = step == GTK_MOVEMENT_WORDS;
        const bool visual = step != GTK_MOVEMENT_LOGICAL_POSITIONS;
        if (!words && visual)
            for (const bool after : {true, false})
            {
                const int moved =
                    VisualMove(body, view, CutNear(body, before, after), before, count);
                if (moved >= 0)
                {
                    gtk_text_iter_set_offset(at, BufferOffsetOf(body, moved));
                    return true;
                }
            }
        if (!words && CutAt(body, before) < 0)
        {
            // Into the cut from elsewhere: at the start of the line after it.
            if (!inside) return false;
            gtk_text_iter_set_offset(at, cutStart + kCutCharacters);
            return true;
        }
        // Visual moves, and moves by words (GTK's are visual too), go the other way in a
        // right-to-left paragraph.
        // (By characters, as the letter at the caret goes: a right-to-left word in a
        // left-to-right paragraph.)
        bool rightToLeft = RightToLeftLine(body, buffer, before);
        if (!words)
        {
            GtkTextIter letter;
            gtk_text_buffer_get_iter_at_offset(buffer, &letter, BufferOffsetOf(body, before));
            G_GNUC_BEGIN_IGNORE_DEPRECATIONS
            const PangoDirection direction =
                pango_unichar_direction(gtk_text_iter_get_char(&letter));
            G_GNUC_END_IGNORE_DEPRECATIONS
            if (direction == PANGO_DIRECTION_RTL || direction == PANGO_DIRECTION_LTR)
                rightToLeft = direction == PANGO_DIRECTION_RTL;
        }
        const bool ahead = visual && rightToLeft ? !forward : forward;

        // The move from where it began in the text, made in the text uncut.
        int target = before;
        for (gint64 reach = kUncutFirstReach;; reach *= 4)
        {
            UncutText uncut(body, before,
                            static_cast<int>(MIN(reach, static_cast<gint64>(G_MAXINT))));
            GtkTextIter from;
            gtk_text_buffer_get_iter_at_offset(uncut.buffer, &from, before - uncut.from);
            const int steps = ABS(count);
            if (words && ahead)
            {
                if (!gtk_text_iter_forward_visible_word_ends(&from, steps))
                    gtk_text_iter_forward_to_line_end(&from);
            }
            else if (words)
                gtk_text_iter_backward_visible_word_starts(&from, steps);
            else if (ahead)
                gtk_text_iter_forward_visible_cursor_positions(&from, steps);
            else
                gtk_text_iter_backward_visible_cursor_positions(&from, steps);
            target = gtk_text_iter_get_offset(&from) + uncut.from;
            if (uncut.Holds(target, target) || reach >= uncut.count) break;
        }
        gtk_text_iter_set_offset(at, BufferOffsetOf(body, target));
        return true;
    }
    default:
        if (!inside) return false;
        gtk_text_iter_set_offset(at, cutStart + kCutCharacters);
        return true;
    }
}

static void AfterCaretMoved(GtkTextView *view, GtkMovementStep step, gint count, gboolean extend,
                            gpointer data)
{
    g_object_set_data(G_OBJECT(view), kMovingCaret, nullptr);
    const BoxBody *body = static_cast<const BoxBody *>(data);
    if (body->cuts == nullptr) return;
    const int before = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(view), kCaretBefore)) - 1;
    GtkTextBuffer *buffer = gtk_text_view_get_buffer(view);
    GtkTextMark *insert = gtk_text_buffer_get_insert(buffer);
    GtkTextIter at;
    gtk_text_buffer_get_iter_at_mark(buffer, &at, insert);
    if (count != 0 && MendCaret(body, view, &at, step, count, before))
    {
        if (extend)
            gtk_text_buffer_move_mark(buffer, insert, &at);
        else
            gtk_text_buffer_place_cursor(buffer, &at);
        gtk_text_view_scroll_mark_onscreen(view, insert);
    }
    TellCaretOf(view);
}

void FollowCaretAcrossCuts(GtkTextView *view, const BoxBody *body)
{
    g_signal_connect(view, "move-cursor", G_CALLBACK(BeforeCaretMoves),
                     const_cast<BoxBody *>(body));
    g_signal_connect_after(view, "move-cursor", G_CALLBACK(AfterCaretMoved),
                           const_cast<BoxBody *>(body));
}
