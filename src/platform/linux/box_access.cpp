// The box as screen readers present it (box_access.h).
#include "box_access.h"

#include "box_body.h"

#include <gtk/gtk-a11y.h>

#include <string.h>

#include <initializer_list>

static const char kInformationName[] = "Information";

// Where the spoken part of a long message ends, limit being a character boundary:
// after its last line break in the second half of the limit, or else after its last
// blank there, or else at the limit.
static size_t SpokenEnd(const char *message, size_t limit)
{
    for (const char *breaks : {"\n\r", " \t"})
        for (size_t end = limit; end > limit / 2; --end)
            if (strchr(breaks, message[end - 1]) != nullptr) return end;
    return limit;
}

// The leading part of text that holds at most kSpokenChars characters, cut at a line
// break or a blank, then goesOn (alone, where that part is blank); or the whole text,
// where it is short enough. Built by appending, which libstdc++ does in its own
// (fortified) code, and returned as it is (a copy would be an inline memcpy).
static std::string SpokenPart(const char *text, const char *goesOn)
{
    const char *limit = text;
    for (int count = 0; *limit != '\0' && count < kSpokenChars; ++count)
        limit = g_utf8_next_char(limit);
    std::string spoken;
    if (*limit == '\0') // short enough to be spoken whole
    {
        spoken.append(text);
        return spoken;
    }
    spoken.append(text, SpokenEnd(text, static_cast<size_t>(limit - text)));
    while (!spoken.empty() && strchr("\r\n \t", spoken.back()) != nullptr)
        spoken.pop_back();
    if (!spoken.empty()) spoken.append("\n");
    spoken.append(goesOn);
    return spoken;
}

// note in the user's language, in UTF-8 as screen readers take it: the catalogs answer in
// the locale's character set, the one that stderr is written in.
static std::string InLanguage(const char *note)
{
    gchar *utf8 = g_locale_to_utf8(OwnWords(note), -1, nullptr, nullptr, nullptr);
    std::string words(utf8 != nullptr ? utf8 : note);
    g_free(utf8);
    return words;
}

std::string SpokenMessage(const char *message)
{
    return SpokenPart(message, InLanguage(kMessageGoesOn).c_str());
}

std::string SpokenTitle(const char *title)
{
    // Untitled, the box is named as GTK's own untitled information dialog is, in the
    // same words of GTK's own catalog, so that it is never named by its message.
    if (*title == '\0') return g_dgettext("gtk30", "Information");
    return SpokenPart(title, InLanguage(kTitleGoesOn).c_str());
}

void PresentAsDialog(GtkWidget *window, const char *title, const char *message)
{
    AtkObject *accessible = gtk_widget_get_accessible(window);
    // A dialog rather than an alert: Orca puts a dialog's description on the braille line
    // with its name, as it does for zenity's boxes, and an alert's name alone.
    atk_object_set_role(accessible, ATK_ROLE_DIALOG);
    // Screen readers announce a window by its accessible name, and read it as the title.
    atk_object_set_name(accessible, SpokenTitle(title).c_str());
    atk_object_set_description(accessible, SpokenMessage(message).c_str());
}

void NameInformationIcon(GtkWidget *icon)
{
    if (icon != nullptr) atk_object_set_name(gtk_widget_get_accessible(icon), kInformationName);
}

void BrowseWithCaret(GtkTextView *view)
{
    gtk_text_view_set_cursor_visible(view, TRUE);
    GtkTextBuffer *buffer = gtk_text_view_get_buffer(view);
    GtkTextIter start;
    gtk_text_buffer_get_start_iter(buffer, &start);
    gtk_text_buffer_place_cursor(buffer, &start);
}

// The text view's accessible object, GTK's own with its text read through the body's
// cuts (box_body.h): every offset in and out is mapped between the text and the buffer.

static GQuark BodyQuark()
{
    return g_quark_from_static_string("tellbox-body");
}

// The view's body, while it has its cuts (not once the box has ended).
static const BoxBody *BodyOf(AtkText *text)
{
    GtkWidget *view = gtk_accessible_get_widget(GTK_ACCESSIBLE(text));
    const BoxBody *body =
        view == nullptr
            ? nullptr
            : static_cast<const BoxBody *>(g_object_get_qdata(G_OBJECT(view), BodyQuark()));
    return body != nullptr && body->cuts != nullptr ? body : nullptr;
}

static int ToBuffer(AtkText *text, int offset)
{
    const BoxBody *body = BodyOf(text);
    return body == nullptr ? offset : BufferOffsetOf(body, offset);
}

static int ToText(AtkText *text, int offset)
{
    const BoxBody *body = BodyOf(text);
    return body == nullptr ? offset : TextOffsetOf(body, offset);
}

static AtkTextIface *parentText;
static AtkEditableTextIface *parentEditable;

static gint CharacterCount(AtkText *text)
{
    const int count = parentText->get_character_count(text);
    const BoxBody *body = BodyOf(text);
    return body == nullptr ? count : TextOffsetOf(body, count);
}

static gchar *TextBetween(AtkText *text, gint start, gint end)
{
    return parentText->get_text(text, ToBuffer(text, start), end < 0 ? end : ToBuffer(text, end));
}

static bool IsBoundary(const PangoLogAttr &attrs, AtkTextBoundary boundary)
{
    switch (boundary)
    {
    case ATK_TEXT_BOUNDARY_WORD_START:
        return attrs.is_word_start;
    case ATK_TEXT_BOUNDARY_WORD_END:
        return attrs.is_word_end;
    case ATK_TEXT_BOUNDARY_SENTENCE_START:
        return attrs.is_sentence_start;
    case ATK_TEXT_BOUNDARY_SENTENCE_END:
        return attrs.is_sentence_end;
    default:
        return true;
    }
}

// Whether text offset `at` is a cut where the text itself has no such boundary.
static bool CutInside(AtkText *text, int at, AtkTextBoundary boundary)
{
    const BoxBody *body = BodyOf(text);
    if (body == nullptr) return false;
    const int cut = CutAt(body, at);
    return cut >= 0 && !IsBoundary(AttributesAtCut(body, cut), boundary);
}

// The unit of text holding `offset` (text offsets in and out): GTK's, which ends at
// every paragraph of the view, joined across the cuts the text has no boundary at.
static void UnitAt(AtkText *text, gint offset, AtkTextBoundary boundary, gint *start, gint *end)
{
    g_free(parentText->get_text_at_offset(text, ToBuffer(text, offset), boundary, start, end));
    *start = ToText(text, *start);
    *end = ToText(text, *end);
    if (boundary == ATK_TEXT_BOUNDARY_LINE_START || boundary == ATK_TEXT_BOUNDARY_LINE_END)
        return; // lines are the view's, cut or not
    while (CutInside(text, *end, boundary))
    {
        gint nextStart = 0, nextEnd = 0;
        g_free(parentText->get_text_at_offset(text, ToBuffer(text, *end), boundary, &nextStart,
                                              &nextEnd));
        nextEnd = ToText(text, nextEnd);
        if (nextEnd <= *end) break;
        *end = nextEnd;
    }
    while (*start > 0 && CutInside(text, *start, boundary))
    {
        // The last character before the cut's line feed.
        gint previousStart = 0, previousEnd = 0;
        g_free(parentText->get_text_at_offset(text, ToBuffer(text, *start) - 2, boundary,
                                              &previousStart, &previousEnd));
        previousStart = ToText(text, previousStart);
        if (previousStart >= *start) break;
        *start = previousStart;
    }
}

enum class Side
{
    At,
    After,
    Before
};

static gchar *TextOfUnit(AtkText *text, gint offset, AtkTextBoundary boundary, Side side,
                         gint *start, gint *end)
{
    const int count = CharacterCount(text);
    if (boundary == ATK_TEXT_BOUNDARY_CHAR)
    {
        const int at = offset + (side == Side::After ? 1 : side == Side::Before ? -1 : 0);
        *start = CLAMP(at, 0, count);
        *end = CLAMP(at + 1, 0, count);
        return TextBetween(text, *start, *end);
    }
    if (boundary == ATK_TEXT_BOUNDARY_LINE_START || boundary == ATK_TEXT_BOUNDARY_LINE_END)
    {
        // Lines are the view's own: GTK's answer with its offsets mapped.
        gint bufferStart = 0, bufferEnd = 0;
        const int at = ToBuffer(text, offset);
        AtkTextIface *parent = parentText;
        g_free(side == Side::At
                   ? parent->get_text_at_offset(text, at, boundary, &bufferStart, &bufferEnd)
               : side == Side::After
                   ? parent->get_text_after_offset(text, at, boundary, &bufferStart, &bufferEnd)
                   : parent->get_text_before_offset(text, at, boundary, &bufferStart, &bufferEnd));
        *start = ToText(text, bufferStart);
        *end = ToText(text, bufferEnd);
        return TextBetween(text, *start, *end);
    }
    UnitAt(text, CLAMP(offset, 0, count), boundary, start, end);
    if (side == Side::After)
    {
        if (*end >= count)
            *start = *end = count;
        else
            UnitAt(text, *end, boundary, start, end);
    }
    else if (side == Side::Before)
    {
        if (*start <= 0)
            *start = *end = 0;
        else
            UnitAt(text, *start - 1, boundary, start, end);
    }
    return TextBetween(text, *start, *end);
}

static gchar *TextAt(AtkText *text, gint offset, AtkTextBoundary boundary, gint *start, gint *end)
{
    return TextOfUnit(text, offset, boundary, Side::At, start, end);
}

static gchar *TextAfter(AtkText *text, gint offset, AtkTextBoundary boundary, gint *start,
                        gint *end)
{
    return TextOfUnit(text, offset, boundary, Side::After, start, end);
}

static gchar *TextBefore(AtkText *text, gint offset, AtkTextBoundary boundary, gint *start,
                         gint *end)
{
    return TextOfUnit(text, offset, boundary, Side::Before, start, end);
}

static gunichar CharacterAt(AtkText *text, gint offset)
{
    return parentText->get_character_at_offset(text, ToBuffer(text, offset));
}

static gint CaretOffset(AtkText *text)
{
    return ToText(text, parentText->get_caret_offset(text));
}

static gboolean SetCaretOffset(AtkText *text, gint offset)
{
    return parentText->set_caret_offset(text, ToBuffer(text, offset));
}

static gint OffsetAtPoint(AtkText *text, gint x, gint y, AtkCoordType coords)
{
    return ToText(text, parentText->get_offset_at_point(text, x, y, coords));
}

static void CharacterExtents(AtkText *text, gint offset, gint *x, gint *y, gint *width,
                             gint *height, AtkCoordType coords)
{
    parentText->get_character_extents(text, ToBuffer(text, offset), x, y, width, height, coords);
}

static gchar *Selection(AtkText *text, gint number, gint *start, gint *end)
{
    gchar *selected = parentText->get_selection(text, number, start, end);
    *start = ToText(text, *start);
    *end = ToText(text, *end);
    return selected;
}

static gboolean AddSelection(AtkText *text, gint start, gint end)
{
    return parentText->add_selection(text, ToBuffer(text, start), ToBuffer(text, end));
}

static gboolean SetSelection(AtkText *text, gint number, gint start, gint end)
{
    return parentText->set_selection(text, number, ToBuffer(text, start), ToBuffer(text, end));
}

static AtkAttributeSet *RunAttributes(AtkText *text, gint offset, gint *start, gint *end)
{
    AtkAttributeSet *attributes =
        parentText->get_run_attributes(text, ToBuffer(text, offset), start, end);
    *start = ToText(text, *start);
    *end = ToText(text, *end);
    return attributes;
}

static gboolean ScrollSubstringTo(AtkText *text, gint start, gint end, AtkScrollType type)
{
    return parentText->scroll_substring_to(text, ToBuffer(text, start), ToBuffer(text, end), type);
}

static void InitText(gpointer iface, gpointer)
{
    AtkTextIface *text = static_cast<AtkTextIface *>(iface);
    parentText = static_cast<AtkTextIface *>(g_type_interface_peek_parent(iface));
    text->get_text = TextBetween;
    text->get_text_at_offset = TextAt;
    text->get_text_after_offset = TextAfter;
    text->get_text_before_offset = TextBefore;
    text->get_character_at_offset = CharacterAt;
    text->get_character_count = CharacterCount;
    text->get_caret_offset = CaretOffset;
    text->set_caret_offset = SetCaretOffset;
    text->get_offset_at_point = OffsetAtPoint;
    text->get_character_extents = CharacterExtents;
    text->get_selection = Selection;
    text->add_selection = AddSelection;
    text->set_selection = SetSelection;
    text->get_run_attributes = RunAttributes;
    if (parentText->scroll_substring_to != nullptr) text->scroll_substring_to = ScrollSubstringTo;
}

static void CopyText(AtkEditableText *text, gint start, gint end)
{
    AtkText *read = ATK_TEXT(text);
    parentEditable->copy_text(text, ToBuffer(read, start), ToBuffer(read, end));
}

static void InitEditableText(gpointer iface, gpointer)
{
    AtkEditableTextIface *editable = static_cast<AtkEditableTextIface *>(iface);
    parentEditable = static_cast<AtkEditableTextIface *>(g_type_interface_peek_parent(iface));
    editable->copy_text = CopyText;
}

// The caret and selection last told, in the text's offsets.
struct ToldCaret
{
    int insert;
    int bound;
};

static ToldCaret *ToldCaretOf(AtkObject *accessible)
{
    static const char key[] = "tellbox-told-caret";
    ToldCaret *told = static_cast<ToldCaret *>(g_object_get_data(G_OBJECT(accessible), key));
    if (told == nullptr)
    {
        told = g_new0(ToldCaret, 1);
        g_object_set_data_full(G_OBJECT(accessible), key, told, g_free);
    }
    return told;
}

static int MarkOffset(GtkTextBuffer *buffer, GtkTextMark *mark)
{
    GtkTextIter at;
    gtk_text_buffer_get_iter_at_mark(buffer, &at, mark);
    return gtk_text_iter_get_offset(&at);
}

// As GTK tells caret moves and selection changes, in the text's offsets.
static void TellCaret(AtkObject *accessible, GtkTextBuffer *buffer)
{
    AtkText *text = ATK_TEXT(accessible);
    ToldCaret *told = ToldCaretOf(accessible);
    const ToldCaret now = {
        ToText(text, MarkOffset(buffer, gtk_text_buffer_get_insert(buffer))),
        ToText(text, MarkOffset(buffer, gtk_text_buffer_get_selection_bound(buffer)))};
    if (now.insert == told->insert && now.bound == told->bound) return;
    const ToldCaret before = *told;
    *told = now;
    if (before.insert != now.insert)
        g_signal_emit_by_name(accessible, "text-caret-moved", now.insert);
    if (before.insert != before.bound || now.insert != now.bound)
        g_signal_emit_by_name(accessible, "text-selection-changed");
}

static void OnInserted(GtkTextBuffer *buffer, GtkTextIter *end, gchar *inserted, gint bytes,
                       gpointer data)
{
    AtkObject *accessible = static_cast<AtkObject *>(data);
    AtkText *text = ATK_TEXT(accessible);
    const int characters = static_cast<int>(g_utf8_strlen(inserted, bytes));
    const int start = gtk_text_iter_get_offset(end) - characters;
    const int textStart = ToText(text, start), textEnd = ToText(text, start + characters);
    if (textEnd > textStart)
        g_signal_emit_by_name(accessible, "text-changed::insert", textStart, textEnd - textStart);
    TellCaret(accessible, buffer);
}

static const char kMovingCaret[] = "tellbox-moving-caret";

static void OnMarkSet(GtkTextBuffer *buffer, GtkTextIter *, GtkTextMark *mark, gpointer data)
{
    AtkObject *accessible = static_cast<AtkObject *>(data);
    GtkWidget *view = gtk_accessible_get_widget(GTK_ACCESSIBLE(accessible));
    if (view != nullptr && g_object_get_data(G_OBJECT(view), kMovingCaret) != nullptr)
        return; // told once the move is done
    if (mark == gtk_text_buffer_get_insert(buffer) ||
        mark == gtk_text_buffer_get_selection_bound(buffer))
        TellCaret(accessible, buffer);
}

static GtkTextBuffer *BufferOf(GtkAccessible *accessible)
{
    return gtk_text_view_get_buffer(GTK_TEXT_VIEW(gtk_accessible_get_widget(accessible)));
}

// In place of GTK's own handlers on the buffer, which would tell buffer offsets.
static void OnWidgetSet(GtkAccessible *accessible)
{
    GtkTextBuffer *buffer = BufferOf(accessible);
    g_signal_connect_after(buffer, "insert-text", G_CALLBACK(OnInserted), accessible);
    g_signal_connect_after(buffer, "mark-set", G_CALLBACK(OnMarkSet), accessible);
    g_signal_emit_by_name(accessible, "text-changed::insert", 0,
                          CharacterCount(ATK_TEXT(accessible)));
}

static void OnWidgetUnset(GtkAccessible *accessible)
{
    GtkTextBuffer *buffer = BufferOf(accessible);
    g_signal_handlers_disconnect_by_data(buffer, accessible);
    g_signal_emit_by_name(accessible, "text-changed::delete", 0,
                          CharacterCount(ATK_TEXT(accessible)));
}

static void InitAccessibleClass(gpointer klass, gpointer)
{
    GtkAccessibleClass *accessible = GTK_ACCESSIBLE_CLASS(klass);
    accessible->widget_set = OnWidgetSet;
    accessible->widget_unset = OnWidgetUnset;
}

static GType ReadableAccessibleType()
{
    static GType type = 0;
    if (type != 0) return type;
    GTypeQuery parent;
    g_type_query(GTK_TYPE_TEXT_VIEW_ACCESSIBLE, &parent);
    type = g_type_register_static_simple(GTK_TYPE_TEXT_VIEW_ACCESSIBLE, "TellboxTextAccessible",
                                         parent.class_size, InitAccessibleClass,
                                         parent.instance_size, nullptr, GTypeFlags(0));
    const GInterfaceInfo text = {InitText, nullptr, nullptr};
    g_type_add_interface_static(type, ATK_TYPE_TEXT, &text);
    const GInterfaceInfo editable = {InitEditableText, nullptr, nullptr};
    g_type_add_interface_static(type, ATK_TYPE_EDITABLE_TEXT, &editable);
    return type;
}

static void InitViewClass(gpointer klass, gpointer)
{
    gtk_widget_class_set_accessible_type(GTK_WIDGET_CLASS(klass), ReadableAccessibleType());
}

static GType ReadableViewType()
{
    static GType type = 0;
    if (type == 0)
        type = g_type_register_static_simple(GTK_TYPE_TEXT_VIEW, "TellboxTextView",
                                             sizeof(GtkTextViewClass), InitViewClass,
                                             sizeof(GtkTextView), nullptr, GTypeFlags(0));
    return type;
}

static bool MovesByCharacters(GtkMovementStep step)
{
    return step == GTK_MOVEMENT_LOGICAL_POSITIONS || step == GTK_MOVEMENT_VISUAL_POSITIONS;
}

static void BeforeCaretMoves(GtkTextView *view, GtkMovementStep, gint, gboolean, gpointer)
{
    g_object_set_data(G_OBJECT(view), kMovingCaret, GINT_TO_POINTER(1));
}

// Where a caret moved by characters or words came to a cut: on past its invisible line
// feed, as at any other character (the feed's two sides are one offset of the text);
// by words, on to the next word's edge where the text has none at the cut.
static void AfterCaretMoved(GtkTextView *view, GtkMovementStep step, gint count, gboolean extend,
                            gpointer data)
{
    g_object_set_data(G_OBJECT(view), kMovingCaret, nullptr);
    const BoxBody *body = static_cast<const BoxBody *>(data);
    if (body->cuts == nullptr) return;
    GtkTextBuffer *buffer = gtk_text_view_get_buffer(view);
    GtkTextMark *insert = gtk_text_buffer_get_insert(buffer);
    GtkTextIter at;
    gtk_text_buffer_get_iter_at_mark(buffer, &at, insert);
    const bool forward = count > 0, words = step == GTK_MOVEMENT_WORDS;
    bool moved = false;
    while (count != 0 && (words || MovesByCharacters(step)))
    {
        const int offset = gtk_text_iter_get_offset(&at), character = TextOffsetOf(body, offset);
        const int cut = CutAt(body, character);
        const int lineFeed = BufferOffsetOf(body, character) - 1; // the cut's, if a cut
        if (cut < 0 || (offset != lineFeed && offset != lineFeed + 1)) break;
        if (!words)
        {
            if (offset == lineFeed)
            {
                gtk_text_iter_set_offset(&at, forward ? lineFeed + 1 : lineFeed - 1);
                moved = true;
            }
            break;
        }
        const PangoLogAttr attrs = AttributesAtCut(body, cut);
        if (forward ? attrs.is_word_end : attrs.is_word_start) break;
        gtk_text_iter_set_offset(&at, forward ? lineFeed + 1 : lineFeed);
        if (forward ? !gtk_text_iter_forward_visible_word_end(&at)
                    : !gtk_text_iter_backward_visible_word_start(&at))
            gtk_text_iter_set_offset(&at, forward ? gtk_text_buffer_get_char_count(buffer) : 0);
        moved = true;
    }
    if (moved)
    {
        if (extend)
            gtk_text_buffer_move_mark(buffer, insert, &at);
        else
            gtk_text_buffer_place_cursor(buffer, &at);
        gtk_text_view_scroll_mark_onscreen(view, insert);
    }
    TellCaret(gtk_widget_get_accessible(GTK_WIDGET(view)), buffer);
}

GtkWidget *NewReadableTextView(BoxBody *body)
{
    GtkWidget *view = GTK_WIDGET(g_object_new(ReadableViewType(), "buffer", body->buffer, nullptr));
    g_object_set_qdata(G_OBJECT(view), BodyQuark(), body);
    g_signal_connect(view, "move-cursor", G_CALLBACK(BeforeCaretMoves), nullptr);
    g_signal_connect_after(view, "move-cursor", G_CALLBACK(AfterCaretMoved), body);
    return view;
}
