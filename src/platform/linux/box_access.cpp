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

// As GTK's view reads its buffer: an offset past the text, or negative, is its end.
static gchar *TextBetween(AtkText *text, gint start, gint end)
{
    const BoxBody *body = BodyOf(text);
    if (body == nullptr) return parentText->get_text(text, start, end);
    const int count = CharacterCount(text);
    return TextBetween(body, start < 0 || start > count ? count : start,
                       end < 0 || end > count ? count : end);
}

// The text around `offset` (about `reach` characters either way, within what is in the
// buffer) in a buffer of its own, uncut, as GTK's view of the whole text holds it.
struct Uncut
{
    GtkTextBuffer *buffer;
    int from; // the text's offset of the buffer's start
    int to;   // and of its end
    int count;

    static const int kMargin = 64; // characters of context a unit's edge needs

    Uncut(const BoxBody *body, int offset, int reach)
        : buffer(gtk_text_buffer_new(nullptr)), from(MAX(0, offset - reach)),
          to(static_cast<int>(MIN(static_cast<gint64>(body->shownCharacters),
                                  static_cast<gint64>(offset) + reach))),
          count(body->shownCharacters)
    {
        const int start = ByteOffsetOf(body, from), end = ByteOffsetOf(body, to);
        gtk_text_buffer_set_text(buffer, body->text + start, end - start);
    }
    ~Uncut() { g_object_unref(buffer); }
    Uncut(const Uncut &) = delete;
    Uncut &operator=(const Uncut &) = delete;

    // Whether a unit or caret found here is the whole text's: it touches no edge of the
    // part held but the text's own.
    bool Holds(int start, int end) const
    {
        return (start > from + kMargin || from == 0) && (end < to - kMargin || to == count);
    }
};

static const int kFirstReach = 1024; // characters either way, four times more at each try

// A word or sentence as GTK's view of the uncut text finds it (text offsets in and out).
static gchar *UncutUnit(const BoxBody *body, gint offset, AtkTextBoundary boundary, int side,
                        gint *start, gint *end)
{
    for (gint64 reach = kFirstReach;; reach *= 4)
    {
        Uncut uncut(body, offset, static_cast<int>(MIN(reach, static_cast<gint64>(G_MAXINT))));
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

// A visual move by `count` positions from the text's `character` at a cut, as Pango makes
// it in the whole paragraph: in a layout of the lines on both sides of the cut, uncut, as
// the view lays them out (-1 where they come out otherwise, or the move leaves them).
static int VisualMove(const BoxBody *body, GtkTextView *view, int at, int character, int count)
{
    GtkTextBuffer *buffer = gtk_text_view_get_buffer(view);
    const int cut = at < 0 ? -1 : CutStart(body, at);
    if (cut < 0) return -1;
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
    if (!bidi) return -1;
    PangoContext *context = gtk_widget_create_pango_context(GTK_WIDGET(view));
    const bool rightToLeft = RightToLeftLine(body, buffer, character);
    pango_context_set_base_dir(context, rightToLeft ? PANGO_DIRECTION_RTL : PANGO_DIRECTION_LTR);
    g_autoptr(PangoLayout) layout = pango_layout_new(context);
    g_object_unref(context);
    pango_layout_set_auto_dir(layout, FALSE);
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
        cutStarts = cutStarts || pango_layout_iter_get_index(line) == cutByte;
        if (!pango_layout_iter_next_line(line))
        {
            pango_layout_iter_free(line);
            line = nullptr;
        }
    }
    if (character < from || character >= to || !cutStarts ||
        gtk_text_iter_get_line(&first) == gtk_text_iter_get_line(&last))
        return -1;
    // GTK moves the strong cursor where the keyboard's direction is the line's, or the
    // cursor is split; the weak one otherwise.
    gboolean split = FALSE;
    g_object_get(gtk_widget_get_settings(GTK_WIDGET(view)), "gtk-split-cursor", &split, nullptr);
    const PangoDirection keys = gdk_keymap_get_direction(
        gdk_keymap_get_for_display(gtk_widget_get_display(GTK_WIDGET(view))));
    const bool strong = split || (keys == PANGO_DIRECTION_RTL) == rightToLeft;
    int index = ByteOffsetOf(body, character) - start, trailing = 0;
    for (int steps = ABS(count); steps > 0; --steps)
    {
        pango_layout_move_cursor_visually(layout, strong, index, trailing, count > 0 ? 1 : -1,
                                          &index, &trailing);
        if (index < 0 || index >= end - start) return -1;
    }
    const char *moved = g_utf8_offset_to_pointer(body->text + start + index, trailing);
    return from + static_cast<int>(g_utf8_pointer_to_offset(body->text + start, moved));
}

// The caret `at` where GTK's move left it, as the view without cuts would have it: a cut
// shows nowhere (its characters are the text's one offset, at the start of the line after
// it), so that a move left inside a cut goes on to where the same move ends in the
// whole text:
// - by characters (logical or visual) and words, one step on across the cut where the
//   move did not yet leave its offset, by cursor positions (clusters kept whole) and, by
//   words, to the next word's edge where the text has none at the cut;
// - End on a line that the cut ends, on the line's last character, as on any wrapped line;
// - by paragraphs, on to the text's own paragraph start or end;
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
    case GTK_MOVEMENT_PARAGRAPH_ENDS: {
        if (cutStart < 0) return false;
        // The buffer's lines between cuts are one paragraph of the text.
        bool moved = false;
        while (cutStart >= 0)
        {
            if (forward)
            {
                if (offset != cutStart && !moved) break;
                gtk_text_iter_set_offset(at, cutStart + kCutCharacters);
                gtk_text_iter_forward_to_line_end(at);
            }
            else
            {
                if (!inside && offset != cutStart + kCutCharacters && !moved) break;
                gtk_text_iter_set_offset(at, cutStart);
                gtk_text_iter_set_line_offset(at, 0);
            }
            moved = true;
            const int now = gtk_text_iter_get_offset(at);
            cutStart = CutStart(body, TextOffsetOf(body, now));
            if (cutStart >= 0 && now != (forward ? cutStart : cutStart + 1)) break;
        }
        return moved;
    }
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
        for (gint64 reach = kFirstReach;; reach *= 4)
        {
            Uncut uncut(body, before, static_cast<int>(MIN(reach, static_cast<gint64>(G_MAXINT))));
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
    TellCaret(gtk_widget_get_accessible(GTK_WIDGET(view)), buffer);
}

GtkWidget *NewReadableTextView(BoxBody *body)
{
    GtkWidget *view = GTK_WIDGET(g_object_new(ReadableViewType(), "buffer", body->buffer, nullptr));
    g_object_set_qdata(G_OBJECT(view), BodyQuark(), body);
    g_signal_connect(view, "move-cursor", G_CALLBACK(BeforeCaretMoves), body);
    g_signal_connect_after(view, "move-cursor", G_CALLBACK(AfterCaretMoved), body);
    return view;
}
