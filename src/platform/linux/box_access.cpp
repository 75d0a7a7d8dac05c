// The box as screen readers present it (box_access.h).
#include "box_access.h"

#include "box_body.h"
#include "box_view.h"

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
// where it is short enough.
static std::string SpokenPart(const char *text, const char *goesOn)
{
    const char *limit = text;
    for (int count = 0; *limit != '\0' && count < kSpokenChars; ++count)
        limit = g_utf8_next_char(limit);
    if (*limit == '\0') return text; // short enough to be spoken whole
    std::string spoken(text, SpokenEnd(text, static_cast<size_t>(limit - text)));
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

// As GTK's view reads its buffer: an offset past the text, or negative, is its end.
static gchar *TextBetween(AtkText *text, gint start, gint end)
{
    const BoxBody *body = BodyOf(text);
    if (body == nullptr) return parentText->get_text(text, start, end);
    const int count = CharacterCount(text);
    return TextBetween(body, start < 0 || start > count ? count : start,
                       end < 0 || end > count ? count : end);
}

// A word or sentence as GTK's view of the uncut text finds it (text offsets in and out).
static gchar *UncutUnit(const BoxBody *body, gint offset, AtkTextBoundary boundary, int side,
                        gint *start, gint *end)
{
    for (gint64 reach = kUncutFirstReach;; reach *= 4)
    {
        UncutText uncut(body, offset, static_cast<int>(MIN(reach, static_cast<gint64>(G_MAXINT))));
        GtkWidget *view = gtk_text_view_new_with_buffer(uncut.buffer);
        g_object_ref_sink(view);
        AtkText *text = ATK_TEXT(gtk_widget_get_accessible(view));
        const int at = offset - uncut.from;
        G_GNUC_BEGIN_IGNORE_DEPRECATIONS
        gchar *unit = side == 0  ? atk_text_get_text_at_offset(text, at, boundary, start, end)
                      : side > 0 ? atk_text_get_text_after_offset(text, at, boundary, start, end)
                                 : atk_text_get_text_before_offset(text, at, boundary, start, end);
        G_GNUC_END_IGNORE_DEPRECATIONS
        gtk_widget_destroy(view);
        g_object_unref(view);
        *start += uncut.from;
        *end += uncut.from;
        if (uncut.Holds(*start, *end) || reach >= uncut.count) return unit;
        g_free(unit);
    }
}

// A line's edge (a buffer offset) as the text's offset: where a line ends at a cut (its
// line feed), GTK's view of the whole text ends the line one character before the
// next one's start, as on any wrapped line.
static int LineEnd(AtkText *text, AtkTextBoundary boundary, int bufferOffset)
{
    const BoxBody *body = BodyOf(text);
    const int character = ToText(text, bufferOffset);
    if (body == nullptr || boundary != ATK_TEXT_BOUNDARY_LINE_END || CutAt(body, character) < 0 ||
        bufferOffset != BufferOffsetOf(body, character) - kCutCharacters)
        return character;
    return character - 1;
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
        const gint64 at = offset + static_cast<gint64>(side == Side::After    ? 1
                                                       : side == Side::Before ? -1
                                                                              : 0);
        *start = static_cast<int>(CLAMP(at, 0, count));
        *end = static_cast<int>(CLAMP(at + 1, 0, count));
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
        *start = LineEnd(text, boundary, bufferStart);
        *end = LineEnd(text, boundary, bufferEnd);
        return TextBetween(text, *start, *end);
    }
    const BoxBody *body = BodyOf(text);
    const int at = CLAMP(offset, 0, count);
    const int towards = side == Side::After ? 1 : side == Side::Before ? -1 : 0;
    if (body != nullptr) return UncutUnit(body, at, boundary, towards, start, end);
    gchar *unit = side == Side::At ? parentText->get_text_at_offset(text, at, boundary, start, end)
                  : side == Side::After
                      ? parentText->get_text_after_offset(text, at, boundary, start, end)
                      : parentText->get_text_before_offset(text, at, boundary, start, end);
    return unit;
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
    // Pango draws the blank that ends a wrapped line with no width, at its own start (GTK
    // gives a right-to-left character's width as negative, from its right edge); a blank
    // before a cut ends a paragraph of the view, where Pango keeps its width.
    const BoxBody *body = BodyOf(text);
    if (body == nullptr || offset < 0 || offset == G_MAXINT || CutAt(body, offset + 1) < 0 ||
        !g_unichar_isspace(CharacterAt(text, offset)))
        return;
    *width = 0;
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

// The text between the offsets as it stands (the cuts' marks are the buffer's, not the
// text's), as GTK's view copies it: onto the clipboard.
static void CopyText(AtkEditableText *text, gint start, gint end)
{
    AtkText *read = ATK_TEXT(text);
    const BoxBody *body = BodyOf(read);
    GtkWidget *view = gtk_accessible_get_widget(GTK_ACCESSIBLE(text));
    if (body == nullptr || view == nullptr)
    {
        parentEditable->copy_text(text, ToBuffer(read, start), ToBuffer(read, end));
        return;
    }
    g_autofree gchar *copied = TextBetween(read, start, end);
    gtk_clipboard_set_text(gtk_widget_get_clipboard(view, GDK_SELECTION_CLIPBOARD), copied, -1);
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

static void OnMarkSet(GtkTextBuffer *buffer, GtkTextIter *, GtkTextMark *mark, gpointer data)
{
    AtkObject *accessible = static_cast<AtkObject *>(data);
    GtkWidget *view = gtk_accessible_get_widget(GTK_ACCESSIBLE(accessible));
    if (view != nullptr && CaretIsMoving(GTK_TEXT_VIEW(view))) return; // told once the move is done
    if (mark == gtk_text_buffer_get_insert(buffer) ||
        mark == gtk_text_buffer_get_selection_bound(buffer))
        TellCaret(accessible, buffer);
}

void TellCaretOf(GtkTextView *view)
{
    TellCaret(gtk_widget_get_accessible(GTK_WIDGET(view)), gtk_text_view_get_buffer(view));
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

GtkWidget *NewReadableTextView(BoxBody *body)
{
    GtkWidget *view = GTK_WIDGET(g_object_new(ReadableViewType(), "buffer", body->buffer, nullptr));
    g_object_set_qdata(G_OBJECT(view), BodyQuark(), body);
    FollowCaretAcrossCuts(GTK_TEXT_VIEW(view), body);
    return view;
}
