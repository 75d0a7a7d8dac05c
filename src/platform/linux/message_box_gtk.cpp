// The Linux box over GTK 3: a modal window with the theme's information icon, the
// text and one OK button, fitted to the monitor it opens on and centred there (on
// Wayland the compositor places windows).
//
// Body and title are shown as given: plain text, never markup, read in the locale's
// character set (box_text.h). The text sits in a read-only text view, which lays out
// lazily, so a long log shows at once, and scrolls when it is taller or wider than the
// box may be. The box is answered by OK, Enter, Escape, the window's close button
// (Space on OK as on any button, and OK's mnemonic: Alt+O in English); it ends
// unanswered when another client destroys its window. Ctrl+C copies what is selected in
// the text, or with nothing selected the whole box, as a Windows box does. Once
// answered, the process ends at once: nothing of the box is torn down first.
#include "message_box.h"

#include "box_access.h"
#include "box_bound.h"
#include "box_copy.h"
#include "box_end.h"
#include "box_facts.h"
#include "box_body.h"
#include "box_fit.h"
#include "box_icons.h"
#include "box_keys.h"
#include "box_process.h"
#include "box_text.h"
#include "box_title_room.h"
#include "box_watchdog.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <string.h>

#include <initializer_list>
#include <string>

// OK as GTK's own message dialog labels it in the user's language, with its mnemonic
// ("_OK", "_Valider", "确定(_O)"): from GTK's own catalog, which gtk_init has bound. In
// the C locale and English, "_OK": OK, answered by Alt+O as well.
static const char *OkLabel()
{
    return g_dgettext("gtk30", "_OK");
}
static const int kBorder = 18;      // around the icon, the text and the button
static const int kSpacing = 12;     // between icon and text, and above the button
static const int kButtonWidth = 88; // at least, as a Windows box's button

// The box: its text, its widgets, and what its handlers need.
struct Box
{
    BoxFacts facts;
    gchar *title; // as UTF-8
    gchar *text;  // as UTF-8
    BoxBody body; // the text in the view (box_body.h)
    GtkWidget *window;
    GtkWidget *button;
    BoxWidgets widgets;   // as measured
    GtkWidget *layout;    // the window's child
    BoxMeasures measures; // what its plan was made from
    int measured;         // bytes of the text measured for it (the leading part)
    int scrollBar;
    BoxBound bound; // its plan, kept at run time (box_bound.h)
    HeldKeys held;
    bool answered;
};

// Only on the first map: a window shown again keeps its text.
static gboolean OnFirstMap(GtkWidget *window, GdkEvent *, gpointer data)
{
    Box *box = static_cast<Box *>(data);
    g_signal_handlers_disconnect_by_func(window, reinterpret_cast<gpointer>(OnFirstMap), data);
    CutWhereViewBreaks(&box->body, GTK_TEXT_VIEW(box->widgets.view));
    AppendRestLater(&box->body);
    return FALSE;
}

// Like a Windows box, only a close button in the title bar, asked for in the Motif
// hints: moving and closing only, a border and a title. The window menu stays among the
// decorations, as xfwm4 draws the window's icon only with it. Window managers honouring
// them draw only the close button; KWin still draws minimise, xfwm4 shade, Openbox
// minimise and maximise (on Wayland, GTK's own title bar offers nothing else for a
// modal dialog that cannot be resized).
// Where GTK draws the title bar itself (GTK_CSD=1 on X11), it has asked for no
// decorations: none are asked for over its header bar.
static void OfferOnlyClosing(GtkWidget *window, gpointer)
{
    GdkWindow *shown = gtk_widget_get_window(window);
    if (!GDK_IS_X11_WINDOW(shown) || GtkDrawsTitleBar(window)) return;
    gdk_window_set_functions(shown, static_cast<GdkWMFunction>(GDK_FUNC_MOVE | GDK_FUNC_CLOSE));
    gdk_window_set_decorations(
        shown, static_cast<GdkWMDecoration>(GDK_DECOR_BORDER | GDK_DECOR_TITLE | GDK_DECOR_MENU));
}

// The frame the window manager will draw around the box, asked for a window of the box's
// kind (realized, unmapped, and gone again), so that the box can be planned inside it.
static BoxFrame AskFrameOfBoxWindow()
{
    GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWindow *shown = GTK_WINDOW(window);
    gtk_window_set_type_hint(shown, GDK_WINDOW_TYPE_HINT_DIALOG);
    gtk_window_set_modal(shown, TRUE);
    gtk_window_set_resizable(shown, FALSE);
    g_signal_connect(window, "realize", G_CALLBACK(OfferOnlyClosing), nullptr);
    gtk_widget_realize(window);
    const BoxFrame frame = AskFrame(window);
    gtk_widget_destroy(window);
    return frame;
}

static GtkWidget *NewBoxWindow(const Box *box)
{
    GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWindow *shown = GTK_WINDOW(window);
    // Where GTK lays the title out itself in its own title bar (on Wayland, and on X11
    // with GTK_CSD=1), only the part a title bar is given (box_title_room.h), even while
    // the window is realized; once realized, a window whose title bar the window manager
    // draws gets the whole title (BuildBox).
    g_autofree gchar *titled =
        g_strndup(box->title, static_cast<gsize>(ShownTitleEnd(box->title) - box->title));
    gtk_window_set_title(shown, titled);
    gtk_window_set_type_hint(shown, GDK_WINDOW_TYPE_HINT_DIALOG);
    gtk_window_set_modal(shown, TRUE);
    gtk_window_set_resizable(shown, FALSE);
    g_signal_connect(window, "realize", G_CALLBACK(OfferOnlyClosing), nullptr);
    // Placed where its client area goes, whatever the frame: see RunBox.
    if (box->facts.x11) gtk_window_set_gravity(shown, GDK_GRAVITY_STATIC);
    PresentAsDialog(window, box->title, box->text);
    return window;
}

// The view draws no background of its own, so that the text stands on the window's. That
// holds while the view's text area is drawn with the rest of the window; but the XIM input
// method (GTK's choice in Chinese, Japanese, Korean and Thai locales, and wherever
// GTK_IM_MODULE=xim) asks for the X window of the text area as the view is realized, which
// makes the text area an X window of its own: GDK then draws it apart from the window,
// starting from black. There the window's own background, in its present state, is drawn
// first, behind the text.
static GdkWindow *OwnXWindowOfText(GtkWidget *view)
{
    GdkWindow *outside = gtk_widget_get_window(view);
    for (GdkWindow *w = gtk_text_view_get_window(GTK_TEXT_VIEW(view), GTK_TEXT_WINDOW_TEXT);
         w != nullptr && w != outside; w = gdk_window_get_parent(w))
        if (gdk_window_has_native(w)) return w;
    return nullptr;
}

static gboolean DrawWindowBackgroundUnderText(GtkWidget *view, cairo_t *cr, gpointer)
{
    GdkWindow *own = OwnXWindowOfText(view);
    if (own == nullptr || !gtk_cairo_should_draw_window(cr, own)) return FALSE;
    GtkWidget *window = gtk_widget_get_toplevel(view);
    int x = 0, y = 0;
    if (!gtk_widget_translate_coordinates(window, view, 0, 0, &x, &y)) return FALSE;
    gtk_render_background(gtk_widget_get_style_context(window), cr, x, y,
                          gtk_widget_get_allocated_width(window),
                          gtk_widget_get_allocated_height(window));
    return FALSE;
}

// The text as a message box shows it: on the window's own background, selectable, with
// a caret at its start once it has the focus. Only its leading part goes in before the
// box opens.
static GtkWidget *NewTextView(Box *box)
{
    StartBody(&box->body, box->text);
    GtkWidget *view = NewReadableTextView(&box->body);

    GtkTextView *text = GTK_TEXT_VIEW(view);
    gtk_text_view_set_editable(text, FALSE);
    BrowseWithCaret(text);
    gtk_text_view_set_wrap_mode(text, GTK_WRAP_WORD_CHAR);

    g_autoptr(GtkCssProvider) css = gtk_css_provider_new();
    gtk_css_provider_load_from_data(css, "textview, textview text { background: none; }", -1,
                                    nullptr);
    gtk_style_context_add_provider(gtk_widget_get_style_context(view), GTK_STYLE_PROVIDER(css),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_signal_connect(view, "draw", G_CALLBACK(DrawWindowBackgroundUnderText), nullptr);
    return view;
}

// How long a clipboard manager may take over the box's copy once the box is answered:
// GTK itself would wait ten seconds for one that never answers.
static const guint kHandoverMilliseconds = 1000;

static gboolean EndAfterHandover(gpointer end)
{
    EndProcess(static_cast<BoxEnd>(GPOINTER_TO_INT(end)));
}

// The process ends at once, with nothing of the box torn down (freeing a long text's
// view and buffer would take longer than the rest of the box): a copy on the clipboard
// goes to a clipboard manager, if one runs and takes it within kHandoverMilliseconds,
// and the process exits with end's line and status. The handover runs a main loop of
// its own, where the box's handlers still run: whatever ends the box again there (a
// key, the close button, the window destroyed, the display lost) is let be, and the
// first end stands (BeginEnd).
static void EndWithCopyHandedOver(Box *box, BoxEnd end)
{
    if (!BeginEnd(end)) return;
    StopAppending(&box->body);
    GdkDisplay *display = gtk_widget_get_display(box->window);
    gdk_display_flush(display);
    g_timeout_add(kHandoverMilliseconds, EndAfterHandover, GINT_TO_POINTER(static_cast<int>(end)));
    gtk_clipboard_store(gtk_clipboard_get_for_display(display, GDK_SELECTION_CLIPBOARD));
    EndProcess(end);
}

// OK, Enter, Escape or the close button: the box is answered, the window goes from the
// screen, and the process ends.
static void Answer(Box *box)
{
    if (EndHasBegun()) return;
    box->answered = true;
    gtk_widget_hide(box->window);
    EndWithCopyHandedOver(box, BoxEnd::Answered);
}

static GtkWidget *NewOkButton(Box *box)
{
    GtkWidget *button = gtk_button_new_with_mnemonic(OkLabel());
    g_signal_connect_swapped(button, "clicked", G_CALLBACK(Answer), box);
    gtk_widget_set_can_default(button, TRUE);
    gtk_widget_set_halign(button, GTK_ALIGN_END);
    return button;
}

// Icon and text side by side, the button under them.
static GtkWidget *NewLayout(GtkWidget *icon, GtkWidget *text, GtkWidget *button)
{
    GtkWidget *row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, kSpacing);
    if (icon != nullptr) gtk_box_pack_start(GTK_BOX(row), icon, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(row), text, TRUE, TRUE, 0);

    GtkWidget *column = gtk_box_new(GTK_ORIENTATION_VERTICAL, kSpacing);
    gtk_container_set_border_width(GTK_CONTAINER(column), kBorder);
    gtk_box_pack_start(GTK_BOX(column), row, TRUE, TRUE, 0);
    gtk_box_pack_start(GTK_BOX(column), button, FALSE, FALSE, 0);
    return column;
}

// The plan's borders, icon, button and sizes on the widgets.
static void ApplyPlan(BoxWidgets &widgets, GtkWidget *layout, const BoxBound *bound, int scrollBar)
{
    const BoxPlan &plan = bound->plan;
    gtk_container_set_border_width(GTK_CONTAINER(layout), static_cast<guint>(plan.border));
    gtk_box_set_spacing(GTK_BOX(layout), plan.spacing);
    gtk_box_set_spacing(GTK_BOX(gtk_widget_get_parent(GTK_WIDGET(widgets.scrolled))), plan.spacing);
    if (widgets.icon != nullptr && !plan.showsIcon)
    {
        gtk_widget_destroy(widgets.icon);
        widgets.icon = nullptr;
    }
    gtk_widget_set_size_request(widgets.button, plan.buttonWidth, -1);
    HoldToArea(bound, scrollBar);
    gtk_widget_set_size_request(layout, plan.leastWidth, -1);
}

// Ctrl+C or Ctrl+Insert, or Copy in the text's menu: what is selected in the text, as
// the text holds it (without the invisible line feeds at its cuts), or with nothing
// selected the whole box, onto the clipboard as text.
static void CopyBox(Box *box)
{
    GtkClipboard *clipboard = gtk_widget_get_clipboard(box->window, GDK_SELECTION_CLIPBOARD);
    GtkTextIter start, end;
    if (gtk_text_buffer_get_selection_bounds(box->body.buffer, &start, &end))
    {
        g_autofree gchar *selected =
            TextBetween(&box->body, TextOffsetOf(&box->body, gtk_text_iter_get_offset(&start)),
                        TextOffsetOf(&box->body, gtk_text_iter_get_offset(&end)));
        gtk_clipboard_set_text(clipboard, selected, -1);
    }
    else
    {
        // The button as it reads, its mnemonic's underscore left out ("OK", "确定(O)").
        const gchar *button =
            gtk_label_get_text(GTK_LABEL(gtk_bin_get_child(GTK_BIN(box->button))));
        const std::string copy = FormatBoxCopy(box->title, box->text, button);
        gtk_clipboard_set_text(clipboard, copy.c_str(), static_cast<gint>(copy.size()));
    }
    gtk_clipboard_set_can_store(clipboard, nullptr, 0); // handed on as the box ends
}

// The text's own Copy (its menu, its keys): the box's, so that it copies alike.
static void OnCopyInView(GtkTextView *view, gpointer data)
{
    g_signal_stop_emission_by_name(view, "copy-clipboard");
    CopyBox(static_cast<Box *>(data));
}

// Cut (Ctrl+X, Shift+Delete) does nothing in the read-only text, as in the selectable
// label that holds the message of GTK's own message dialogs: GTK's read-only text view
// (and entry) would copy, and a screen reader would then say that the selection was cut
// from a text that cannot change.
static void OnCutInView(GtkTextView *view, gpointer)
{
    g_signal_stop_emission_by_name(view, "cut-clipboard");
}

// Runs before the focused widget sees the key, so Enter closes the box even while the
// text has the focus; a held key reaches nothing.
static gboolean OnKey(GtkWidget *, GdkEventKey *key, gpointer data)
{
    Box *box = static_cast<Box *>(data);
    if (IsHeld(&box->held, key)) return TRUE;
    if (key->type != GDK_KEY_PRESS) return FALSE;
    if (IsCopyKey(key))
    {
        CopyBox(box);
        return TRUE;
    }
    if (IsClosingKey(key))
    {
        Answer(box);
        return TRUE;
    }
    return FALSE;
}

// The close button, or Alt+F4: an answer.
static gboolean OnDeleteRequest(GtkWidget *, GdkEvent *, gpointer data)
{
    Answer(static_cast<Box *>(data));
    return TRUE;
}

// Nothing of the box runs after it has ended: no handler keeps the Box, which lives on
// ShowGtkBox's stack, once the widgets may outlive it.
static void EndBox(Box *box)
{
    StopAppending(&box->body);
    g_signal_handlers_disconnect_by_data(box->window, box);
    g_signal_handlers_disconnect_by_data(box->button, box);
    g_signal_handlers_disconnect_by_data(box->widgets.view, box);
    g_signal_handlers_disconnect_by_data(box->widgets.view, &box->body);
    StopBounding(&box->bound, gtk_bin_get_child(GTK_BIN(box->bound.scrolled)));
    StopWatchingKeys(&box->held);
    gtk_main_quit();
}

static void OnDestroyed(GtkWidget *, gpointer data)
{
    EndBox(static_cast<Box *>(data));
}

// Another client destroyed the window: the box ends unanswered, and the process with it.
// The widget is left as it is, since unrealizing it would reach for the window's
// resources, gone with it.
static gboolean OnDestroyedElsewhere(GtkWidget *, GdkEvent *, gpointer data)
{
    EndWithCopyHandedOver(static_cast<Box *>(data), BoxEnd::WindowDestroyed);
    return TRUE; // during the handover of an end begun before
}

// The box planned again from its measures for a work area and applied: on Wayland once
// GTK's own title bar is measured, and when the box is shown on a monitor with less room
// than the one it was planned for.
static void ReplanBox(BoxBound *bound, GdkRectangle workArea, gpointer data)
{
    Box *box = static_cast<Box *>(data);
    BoxMeasures &measures = box->measures;
    measures.workArea = Size{workArea.width, workArea.height};
    if (box->widgets.icon == nullptr) measures.icon = Size{0, 0};
    bound->plan = FitBox(box->widgets.view, box->text, box->measured, box->body.length, &measures);
    ApplyPlan(box->widgets, box->layout, bound, box->scrollBar);
    HoldOwnTitleBar(box->window, bound->plan.leastWidth);
}

static void BuildBox(Box *box)
{
    box->window = NewBoxWindow(box);
    GtkWidget *icon = NewInformationIcon(box->facts.compactTheme, box->facts.scale,
                                         box->facts.workArea.height * box->facts.scale);
    UseProgramIcon(box->facts.compactTheme, icon);
    NameInformationIcon(icon);
    GtkWidget *button = box->button = NewOkButton(box);
    GtkWidget *view = NewTextView(box);
    GtkWidget *scrolled = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_scrolled_window_set_overlay_scrolling(GTK_SCROLLED_WINDOW(scrolled), FALSE);
    gtk_container_add(GTK_CONTAINER(scrolled), view);
    // An empty message is nothing to read: Tab stops neither at the text nor around it.
    if (*box->text == '\0')
        for (GtkWidget *part : {view, scrolled})
            gtk_widget_set_can_focus(part, FALSE);
    GtkWidget *layout = NewLayout(icon, scrolled, button);
    gtk_container_add(GTK_CONTAINER(box->window), layout);

    // Measured in place, shown: styles that depend on the ancestors apply, and a
    // hidden widget asks for no room.
    gtk_widget_show_all(layout);
    box->widgets = {box->window, icon, button, GTK_SCROLLED_WINDOW(scrolled), view};
    box->layout = layout;
    // Planned inside the work area less the frame, so that the whole frame, its side
    // borders too, fits the work area.
    const BoxFrame frame = box->facts.x11 ? AskFrameOfBoxWindow() : BoxFrame{};
    const GdkRectangle inside = InsideFrame(box->facts.workArea, frame);
    BoxMeasures &measures = box->measures;
    measures = MeasureBox(box->widgets, box->title, inside, kBorder, kSpacing, kButtonWidth);
    box->scrollBar = measures.scrollBar;
    BoxBound *bound = &box->bound;
    bound->window = box->window;
    bound->scrolled = box->widgets.scrolled;
    box->measured = box->body.shown;
    bound->plan = FitBox(view, box->text, box->measured, box->body.length, &measures);
    bound->scrollBarLength = measures.scrollBarLength;
    bound->x11 = box->facts.x11;
    bound->workArea = inside;
    bound->replan = ReplanBox;
    bound->replanData = box;
    ApplyPlan(box->widgets, layout, bound, measures.scrollBar);
    // Realized, with its hints (and only once its plan is applied, which a realized
    // window would not fully take: the text view keeps the height it laid its text out
    // to before), the window manager can tell what its title bar takes beside the title;
    // the box is then as wide as its title needs. Where GTK draws the title bar itself
    // (Wayland), it is there now: the box is planned again with its height and the
    // width that shows the title whole.
    gtk_widget_realize(box->window);
    if (!GtkDrawsTitleBar(box->window)) gtk_window_set_title(GTK_WINDOW(box->window), box->title);
    const OwnTitleBar ownBar = SetUpOwnTitleBar(box->window, box->title);
    if (ownBar.width >= 0)
    {
        measures.titleWidth = ownBar.width; // with its close button
        measures.titleInBarFont = true;
        measures.titleRoom = 0;
        measures.titleBarRoom = ownBar.height;
        ReplanBox(bound, inside, box);
    }
    else
    {
        measures.titleRoom = MeasureTitleRoom(box->window, frame, measures.titleWidth);
        if (measures.titleRoom == kNoTitleBar) measures.titleRoom = measures.titleWidth = 0;
        bound->plan.leastWidth = WidthForTitle(measures, bound->plan.largest);
        gtk_widget_set_size_request(layout, bound->plan.leastWidth, -1);
    }
    KeepBound(bound, view);

    g_signal_connect(view, "copy-clipboard", G_CALLBACK(OnCopyInView), box);
    g_signal_connect(view, "cut-clipboard", G_CALLBACK(OnCutInView), nullptr);
    g_signal_connect(box->window, "key-press-event", G_CALLBACK(OnKey), box);
    g_signal_connect(box->window, "key-release-event", G_CALLBACK(OnKey), box);
    WatchKeysDown(&box->held, gtk_widget_get_window(box->window));
    g_signal_connect(box->window, "delete-event", G_CALLBACK(OnDeleteRequest), box);
    if (!BodyIsWhole(&box->body))
        g_signal_connect(box->window, "map-event", G_CALLBACK(OnFirstMap), box);
    g_signal_connect(box->window, "destroy", G_CALLBACK(OnDestroyed), box);
    g_signal_connect(box->window, "destroy-event", G_CALLBACK(OnDestroyedElsewhere), box);
    gtk_widget_grab_default(button);
    gtk_widget_grab_focus(button);
}

// An answer, or the window destroyed by another client, ends the process inside gtk_main
// (EndWithCopyHandedOver); it returns only where the window was destroyed otherwise.
static BoxEnd RunBox(Box *box, GdkDisplay *display)
{
    // On X11, centred by the box itself, needing no window manager, in the work area less
    // the frame (the window's gravity is static: the manager puts the frame around it
    // there); centred again should its size change (KeepBound).
    CentreBox(&box->bound);
    gtk_widget_show(box->window);
    gdk_display_sync(display); // the window is on the display: it answers
    DisarmDisplayWatchdog();
    gtk_main();
    return box->answered ? BoxEnd::Answered : BoxEnd::WindowDestroyed;
}

// text and caption are UTF-8 already, or in a UTF-8 (or ASCII) locale its bytes (box_text.h).
// From before the display is opened until the window is on it, the start is bounded
// by the display watchdog: opening, probing, building (where the window is realized
// and the frame is asked for) and showing.
BoxEnd ShowGtkBox(const char *text, const char *caption)
{
    // The name desktops know the box's window by, whatever name the program was started
    // by: its X class ("tellbox", "Tellbox") and its Wayland app id, which name the
    // desktop entry, tellbox.desktop, and through it the window's name and icon.
    g_set_prgname("tellbox");
    ArmDisplayWatchdog();
    EndProcessOnLostConnection();
    if (!gtk_init_check(nullptr, nullptr)) return WhyNoDisplay();
    EndProcessOnLostConnection(); // again: GDK set its own as it opened the display
    GdkDisplay *display = gdk_display_get_default();
    const BoxFacts facts = ProbeDisplay(display);

    g_autofree gchar *body = ReadUtf8OrWindows1252(text);
    g_autofree gchar *title = ReadUtf8OrWindows1252(caption);
    Box box = {};
    box.facts = facts;
    box.title = title;
    box.text = body;
    BuildBox(&box);
    const BoxEnd end = RunBox(&box, display);
    EndBody(&box.body);
    return end;
}
