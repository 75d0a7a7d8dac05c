// The box's window (box_window.h): its parts, its one sequence from measuring to
// showing, its plan for another monitor, its keys and its end.
#include "box_window.h"

#include "box_access.h"
#include "box_body.h"
#include "box_bound.h"
#include "box_copy.h"
#include "box_fit.h"
#include "box_icons.h"
#include "box_keys.h"
#include "box_title_room.h"
#include "box_watchdog.h"

#include <gdk/gdkx.h>

#include <initializer_list>
#include <string>

static const int kBorder = 18;      // around the icon, the text and the button
static const int kSpacing = 12;     // between icon and text, and above the button
static const int kButtonWidth = 88; // at least, as a Windows box's button

static const int kMonitorLookMs = 100; // between looks at the monitor the box entered
static const int kMonitorLooks = 50;   // for five seconds after the box is mapped

// How long a clipboard manager may take over the box's copy once the box is answered:
// GTK itself would wait ten seconds for one that never answers.
static const guint kHandoverMilliseconds = 1000;

struct _TellboxBoxWindow
{
    GtkWindow parent;
    BoxFacts facts;
    gchar *title; // as UTF-8, whole
    gchar *text;  // as UTF-8
    BoxBody body; // the text in the view (box_body.h)
    GtkWidget *button;
    BoxWidgets widgets;    // as measured
    GtkWidget *layout;     // the window's child
    BoxMeasures measures;  // what its plan is made from
    BoxText *measured;     // the text's leading part as measured for its plans
    BoxBound bound;        // its plan, kept at run time (box_bound.h)
    bool gtkDrawsTitleBar; // decided as it is realized
    bool planned;          // its first plan is made and applied
    bool mapped;           // it has been mapped once
    guint monitorWatch;    // on Wayland, the timeout source looking at its monitor
    int monitorLooks;      // how many times it looked
    bool placeKnown;       // on Wayland, where the compositor is taken to have placed it:
    GdkRectangle placedOn; // centred on the monitor it was first seen on,
    Size placedSize;       // at this size
    HeldKeys held;
    bool answered;
    bool destroyed;
};

G_DEFINE_TYPE(TellboxBoxWindow, tellbox_box_window, GTK_TYPE_WINDOW)

// OK as GTK's own message dialog labels it in the user's language, with its mnemonic
// ("_OK", "_Valider", "确定(_O)"): from GTK's own catalog, which gtk_init has bound. In
// the C locale and English, "_OK": OK, answered by Alt+O as well.
static const char *OkLabel()
{
    return g_dgettext("gtk30", "_OK");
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
static GtkWidget *NewTextView(TellboxBoxWindow *self)
{
    StartBody(&self->body, self->text);
    GtkWidget *view = NewReadableTextView(&self->body);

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

static gboolean EndAfterHandover(gpointer end)
{
    EndProcess(static_cast<BoxEnd>(GPOINTER_TO_INT(end)));
}

// The process ends at once, with nothing of the box torn down (freeing a long text's
// view and buffer would take longer than the rest of the box): a copy on the clipboard
// goes to a clipboard manager, if one runs and takes it within kHandoverMilliseconds,
// and the process exits with end's line and status. The handover runs a main loop of
// its own, where the window still handles its events: the first end stands
// (BeginEnd), and whatever would end the box again there finds it ending.
static void EndWithCopyHandedOver(TellboxBoxWindow *self, BoxEnd end)
{
    if (!BeginEnd(end)) return;
    StopAppending(&self->body);
    GdkDisplay *display = gtk_widget_get_display(GTK_WIDGET(self));
    gdk_display_flush(display);
    g_timeout_add(kHandoverMilliseconds, EndAfterHandover, GINT_TO_POINTER(static_cast<int>(end)));
    gtk_clipboard_store(gtk_clipboard_get_for_display(display, GDK_SELECTION_CLIPBOARD));
    EndProcess(end);
}

// OK, Enter, Escape or the close button: the box is answered, the window goes from the
// screen, and the process ends.
static void Answer(TellboxBoxWindow *self)
{
    if (EndHasBegun()) return;
    self->answered = true;
    gtk_widget_hide(GTK_WIDGET(self));
    EndWithCopyHandedOver(self, BoxEnd::Answered);
}

static GtkWidget *NewOkButton(TellboxBoxWindow *self)
{
    GtkWidget *button = gtk_button_new_with_mnemonic(OkLabel());
    g_signal_connect_object(button, "clicked", G_CALLBACK(Answer), self, G_CONNECT_SWAPPED);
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

// Ctrl+C or Ctrl+Insert, or Copy in the text's menu: what is selected in the text, as
// the text holds it (without the invisible line feeds at its cuts), or with nothing
// selected the whole box, onto the clipboard as text.
static void CopyBox(TellboxBoxWindow *self)
{
    GtkClipboard *clipboard = gtk_widget_get_clipboard(GTK_WIDGET(self), GDK_SELECTION_CLIPBOARD);
    GtkTextIter start, end;
    if (gtk_text_buffer_get_selection_bounds(self->body.buffer, &start, &end))
    {
        g_autofree gchar *selected =
            TextBetween(&self->body, TextOffsetOf(&self->body, gtk_text_iter_get_offset(&start)),
                        TextOffsetOf(&self->body, gtk_text_iter_get_offset(&end)));
        gtk_clipboard_set_text(clipboard, selected, -1);
    }
    else
    {
        // The button as it reads, its mnemonic's underscore left out ("OK", "确定(O)").
        const gchar *button =
            gtk_label_get_text(GTK_LABEL(gtk_bin_get_child(GTK_BIN(self->button))));
        const std::string copy = FormatBoxCopy(self->title, self->text, button);
        gtk_clipboard_set_text(clipboard, copy.c_str(), static_cast<gint>(copy.size()));
    }
    gtk_clipboard_set_can_store(clipboard, nullptr, 0); // handed on as the box ends
}

// The text's own Copy (its menu, its keys): the box's, so that it copies alike.
static void OnCopyInView(GtkTextView *view, gpointer self)
{
    g_signal_stop_emission_by_name(view, "copy-clipboard");
    CopyBox(TELLBOX_BOX_WINDOW(self));
}

// Cut (Ctrl+X, Shift+Delete) does nothing in the read-only text, as in the selectable
// label that holds the message of GTK's own message dialogs: GTK's read-only text view
// (and entry) would copy, and a screen reader would then say that the selection was cut
// from a text that cannot change.
static void OnCutInView(GtkTextView *view, gpointer)
{
    g_signal_stop_emission_by_name(view, "cut-clipboard");
}

// The plan's borders, icon, button and sizes on the widgets.
static void ApplyPlan(TellboxBoxWindow *self)
{
    const BoxPlan &plan = self->bound.plan;
    BoxWidgets &widgets = self->widgets;
    gtk_container_set_border_width(GTK_CONTAINER(self->layout), static_cast<guint>(plan.border));
    gtk_box_set_spacing(GTK_BOX(self->layout), plan.spacing);
    gtk_box_set_spacing(GTK_BOX(gtk_widget_get_parent(GTK_WIDGET(widgets.scrolled))), plan.spacing);
    if (widgets.icon != nullptr && !plan.showsIcon)
    {
        gtk_widget_destroy(widgets.icon);
        widgets.icon = nullptr;
    }
    gtk_widget_set_size_request(widgets.button, plan.buttonWidth, -1);
    HoldToArea(&self->bound, self->measures.scrollBar);
    gtk_widget_set_size_request(self->layout, plan.leastWidth, -1);
}

// The box planned from its measures for a work area (of logical pixels), and the plan
// applied.
static void Plan(TellboxBoxWindow *self, GdkRectangle workArea)
{
    BoxMeasures &measures = self->measures;
    measures.workArea = Size{workArea.width, workArea.height};
    if (self->widgets.icon == nullptr) measures.icon = Size{0, 0};
    self->bound.workArea = workArea;
    self->bound.plan = PlanText(self->measured, &measures);
    ApplyPlan(self);
    if (self->mapped) LayOutAgain(&self->bound);
    HoldOwnTitleBar(GTK_WIDGET(self), self->bound.plan.leastWidth);
}

static bool SameArea(GdkRectangle a, GdkRectangle b)
{
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// The box's parts, in the window and shown: measured in place, styles that depend on
// the ancestors apply, and a hidden widget asks for no room.
static void BuildParts(TellboxBoxWindow *self)
{
    GtkWindow *window = GTK_WINDOW(self);
    // Every title bar gets the title's shown part (box_title_room.h): GTK's own lays it
    // out as the window is realized, and a window manager's would lay out all it gets.
    g_autofree gchar *shown =
        g_strndup(self->title, static_cast<gsize>(ShownTitleEnd(self->title) - self->title));
    gtk_window_set_title(window, shown);
    gtk_window_set_type_hint(window, GDK_WINDOW_TYPE_HINT_DIALOG);
    gtk_window_set_modal(window, TRUE);
    gtk_window_set_resizable(window, FALSE);
    // Placed where its client area goes, whatever the frame: see RunBoxWindow.
    if (self->facts.x11) gtk_window_set_gravity(window, GDK_GRAVITY_STATIC);
    PresentAsDialog(GTK_WIDGET(self), self->title, self->text);

    const BoxFacts &facts = self->facts;
    GtkWidget *icon =
        NewInformationIcon(facts.compactTheme, facts.scale, facts.workArea.height * facts.scale);
    UseProgramIcon(facts.compactTheme, icon);
    NameInformationIcon(icon);
    GtkWidget *button = self->button = NewOkButton(self);
    GtkWidget *view = NewTextView(self);
    GtkWidget *scrolled = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_scrolled_window_set_overlay_scrolling(GTK_SCROLLED_WINDOW(scrolled), FALSE);
    gtk_container_add(GTK_CONTAINER(scrolled), view);
    // An empty message is nothing to read: Tab stops neither at the text nor around it.
    if (*self->text == '\0')
        for (GtkWidget *part : {view, scrolled})
            gtk_widget_set_can_focus(part, FALSE);
    self->layout = NewLayout(icon, scrolled, button);
    gtk_container_add(GTK_CONTAINER(self), self->layout);
    gtk_widget_show_all(self->layout);
    self->widgets = {GTK_WIDGET(self), icon, button, GTK_SCROLLED_WINDOW(scrolled), view};

    g_signal_connect_object(view, "copy-clipboard", G_CALLBACK(OnCopyInView), self,
                            static_cast<GConnectFlags>(0));
    g_signal_connect(view, "cut-clipboard", G_CALLBACK(OnCutInView), nullptr);
}

// Plan with a reserve, realize, learn the frame or GTK's own title bar, plan again: the
// window is realized at about its size, and the frame and GTK's title bar can be learnt
// only of the realized window, with its hints. Planning again takes no new measure of
// the text, and where neither the area nor the bar changed, only the title's width.
static void PlanAndRealize(TellboxBoxWindow *self)
{
    GtkWidget *window = GTK_WIDGET(self);
    const BoxFacts &facts = self->facts;
    // Planned inside the work area less the frame, so that the whole frame, its side
    // borders too, fits the work area.
    const BoxFrame reserve =
        facts.x11 ? FrameReserve(gtk_widget_get_screen(window), facts.scale) : BoxFrame{};
    const GdkRectangle reserved = InsideFrame(facts.workArea, reserve);
    BoxMeasures &measures = self->measures;
    measures = MeasureBox(self->widgets, self->title, reserved, kBorder, kSpacing, kButtonWidth);
    BoxBound &bound = self->bound;
    bound.window = window;
    bound.scrolled = self->widgets.scrolled;
    bound.scrollBarLength = measures.scrollBarLength;
    bound.x11 = facts.x11;
    self->measured =
        MeasureText(self->widgets.view, self->text, self->body.shown, self->body.length);
    Plan(self, reserved);

    gtk_widget_realize(window); // decides who draws the title bar (Realize)
    const BoxFrame frame = facts.x11 ? AskFrame(window) : BoxFrame{};
    const GdkRectangle inside = InsideFrame(facts.workArea, frame);
    const OwnTitleBar ownBar =
        self->gtkDrawsTitleBar ? SetUpOwnTitleBar(window, self->title) : OwnTitleBar{-1, -1};
    if (ownBar.width >= 0)
    {
        // GTK's own title bar is there now: the box is planned again with its height and
        // the width that shows the title whole.
        measures.titleWidth = ownBar.width; // with its close button
        measures.titleInBarFont = true;
        measures.titleRoom = 0;
        measures.titleBarRoom = ownBar.height;
        Plan(self, inside);
        return;
    }
    // The window manager can tell what its title bar takes beside the title; the box is
    // then as wide as its title needs.
    measures.titleRoom = MeasureTitleRoom(window, frame, measures.titleWidth);
    if (measures.titleRoom == kNoTitleBar) measures.titleRoom = measures.titleWidth = 0;
    if (!SameArea(inside, reserved))
    {
        Plan(self, inside);
        return;
    }
    bound.plan.leastWidth = WidthForTitle(measures, bound.plan.largest);
    gtk_widget_set_size_request(self->layout, bound.plan.leastWidth, -1);
}

TellboxBoxWindow *NewBoxWindow(const BoxFacts &facts, gchar *title, gchar *text)
{
    TellboxBoxWindow *self = TELLBOX_BOX_WINDOW(
        g_object_new(TELLBOX_TYPE_BOX_WINDOW, "type", GTK_WINDOW_TOPLEVEL, nullptr));
    g_object_ref(self); // GTK holds a toplevel until it is destroyed; the caller beyond
    self->facts = facts;
    self->title = title;
    self->text = text;
    BuildParts(self);
    PlanAndRealize(self);
    KeepBound(&self->bound, self->widgets.view);
    WatchKeysDown(&self->held, gtk_widget_get_window(GTK_WIDGET(self)));
    gtk_widget_grab_default(self->button);
    gtk_widget_grab_focus(self->button);
    self->planned = true;
    return self;
}

BoxEnd RunBoxWindow(TellboxBoxWindow *self)
{
    // On X11, centred by the box itself, needing no window manager, in the work area less
    // the frame (the window's gravity is static: the manager puts the frame around it
    // there); centred again should its size change (KeepBound).
    CentreBox(&self->bound);
    gtk_widget_show(GTK_WIDGET(self));
    gdk_display_sync(gtk_widget_get_display(GTK_WIDGET(self))); // on the display: it answers
    DisarmDisplayWatchdog();
    gtk_main();
    return self->answered ? BoxEnd::Answered : BoxEnd::WindowDestroyed;
}

static Size WindowSize(TellboxBoxWindow *self)
{
    GtkRequisition size;
    gtk_widget_get_preferred_size(GTK_WIDGET(self), nullptr, &size);
    return Size{size.width, size.height};
}

// Shown anew, where the box planned again for monitor would reach past it from where
// the compositor is taken to have placed it: centred on the monitor it was first seen on,
// as sway and Weston place a new window (a Wayland client is never told its place).
// sway leaves a floating window where it is as the window shrinks and as its output
// shrinks; only a new map places it again, which shows the box anew: hence only here.
static void PlaceAgainIfPast(TellboxBoxWindow *self, GdkRectangle monitor)
{
    const GdkRectangle on = self->placedOn;
    const Size was = self->placedSize, size = WindowSize(self);
    const int x = on.x + (on.width - was.width) / 2, y = on.y + (on.height - was.height) / 2;
    if (x >= monitor.x && y >= monitor.y && x + size.width <= monitor.x + monitor.width &&
        y + size.height <= monitor.y + monitor.height)
        return;
    gtk_widget_hide(GTK_WIDGET(self));
    gtk_widget_show(GTK_WIDGET(self));
    self->placedOn = monitor;
    self->placedSize = size;
}

// The box planned again where the monitor it entered has less room than the one it was
// planned for (in logical pixels: a monitor at scale 2 has half its pixels' room), and
// placed again where it would reach past that monitor. A larger monitor leaves the box
// as it is: it fits there as planned.
static void PlanForMonitor(TellboxBoxWindow *self)
{
    if (self->facts.x11 || !self->planned || self->destroyed) return;
    if (self->bound.byView) return; // the box's parts are in a view already: the last resort
    GdkWindow *shown = gtk_widget_get_window(GTK_WIDGET(self));
    GdkMonitor *monitor =
        shown != nullptr ? gdk_display_get_monitor_at_window(gdk_window_get_display(shown), shown)
                         : nullptr;
    if (monitor == nullptr) return;
    GdkRectangle geometry;
    gdk_monitor_get_geometry(monitor, &geometry);
    if (!self->placeKnown)
    {
        self->placeKnown = true;
        self->placedOn = geometry;
        self->placedSize = WindowSize(self);
    }
    const GdkRectangle area = WorkAreaOf(monitor, false);
    const GdkRectangle planned = self->bound.workArea;
    if (area.width >= planned.width && area.height >= planned.height) return;
    Plan(self, area);
    PlaceAgainIfPast(self, geometry);
}

static gboolean LookAtMonitor(gpointer data)
{
    TellboxBoxWindow *self = TELLBOX_BOX_WINDOW(data);
    PlanForMonitor(self);
    if (++self->monitorLooks < kMonitorLooks) return G_SOURCE_CONTINUE;
    self->monitorWatch = 0;
    return G_SOURCE_REMOVE;
}

// A new scale is known at once: the surface entered a monitor of another scale.
static void OnScaleChanged(GtkWidget *window, GParamSpec *, gpointer)
{
    PlanForMonitor(TELLBOX_BOX_WINDOW(window));
}

// The Motif hints of moving and closing only, a border, a title and the window menu,
// written whole in one request: GDK's gdk_window_set_functions and
// gdk_window_set_decorations would each read the property back first, a round trip each
// on the start, and the new window has none yet to keep.
static void OfferOnlyClosing(GdkWindow *shown)
{
    const long kFunctionsAndDecorations = 1 | 2;
    const long hints[5] = {kFunctionsAndDecorations, GDK_FUNC_MOVE | GDK_FUNC_CLOSE,
                           GDK_DECOR_BORDER | GDK_DECOR_TITLE | GDK_DECOR_MENU, 0, 0};
    const Atom motif =
        gdk_x11_get_xatom_by_name_for_display(gdk_window_get_display(shown), "_MOTIF_WM_HINTS");
    XChangeProperty(GDK_WINDOW_XDISPLAY(shown), GDK_WINDOW_XID(shown), motif, motif, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char *>(hints), 5);
}

// Who draws the title bar, decided once the window has its decorations, and the hints
// that follow from it.
static void Realize(GtkWidget *widget)
{
    GTK_WIDGET_CLASS(tellbox_box_window_parent_class)->realize(widget);
    TellboxBoxWindow *self = TELLBOX_BOX_WINDOW(widget);
    self->gtkDrawsTitleBar = GtkDrawsTitleBar(widget);
    // Like a Windows box, only a close button in the title bar, asked for in the Motif
    // hints: moving and closing only, a border and a title. The window menu stays among
    // the decorations, as xfwm4 draws the window's icon only with it. Window managers
    // honouring them draw only the close button; KWin still draws minimise, xfwm4 shade,
    // Openbox minimise and maximise. Where GTK draws the title bar itself, it has asked
    // for no decorations (and its own bar offers nothing else for a modal dialog that
    // cannot be resized): none are asked for over it.
    GdkWindow *shown = gtk_widget_get_window(widget);
    if (self->gtkDrawsTitleBar || !GDK_IS_X11_WINDOW(shown)) return;
    OfferOnlyClosing(shown);
}

static gboolean MapEvent(GtkWidget *widget, GdkEventAny *event)
{
    TellboxBoxWindow *self = TELLBOX_BOX_WINDOW(widget);
    // Only on the first map: a window shown again keeps its text.
    if (!self->mapped)
    {
        self->mapped = true;
        if (!BodyIsWhole(&self->body))
        {
            CutWhereViewBreaks(&self->body, GTK_TEXT_VIEW(self->widgets.view));
            AppendRestLater(&self->body);
        }
        // On Wayland the monitor the box is shown on is known only now; GTK 3 has no
        // signal for it.
        if (!self->facts.x11)
            self->monitorWatch = g_timeout_add(kMonitorLookMs, LookAtMonitor, self);
    }
    GtkWidgetClass *parent = GTK_WIDGET_CLASS(tellbox_box_window_parent_class);
    return parent->map_event != nullptr ? parent->map_event(widget, event) : FALSE;
}

// Before the focused widget sees the key, so Enter closes the box even while the text
// has the focus; a held key reaches nothing.
static gboolean Key(GtkWidget *widget, GdkEventKey *key)
{
    TellboxBoxWindow *self = TELLBOX_BOX_WINDOW(widget);
    if (IsHeld(&self->held, key)) return TRUE;
    GtkWidgetClass *parent = GTK_WIDGET_CLASS(tellbox_box_window_parent_class);
    if (key->type != GDK_KEY_PRESS) return parent->key_release_event(widget, key);
    if (IsCopyKey(key))
    {
        CopyBox(self);
        return TRUE;
    }
    if (IsClosingKey(key))
    {
        Answer(self);
        return TRUE;
    }
    return parent->key_press_event(widget, key);
}

// The close button, or Alt+F4: an answer.
static gboolean DeleteEvent(GtkWidget *widget, GdkEventAny *)
{
    Answer(TELLBOX_BOX_WINDOW(widget));
    return TRUE;
}

// Another client destroyed the window: the box ends unanswered, and the process with it.
// The widget is left as it is, since unrealizing it would reach for the window's
// resources, gone with it.
static gboolean DestroyEvent(GtkWidget *widget, GdkEventAny *)
{
    EndWithCopyHandedOver(TELLBOX_BOX_WINDOW(widget), BoxEnd::WindowDestroyed);
    return TRUE; // during the handover of an end begun before
}

// Nothing of the box runs once its window is destroyed, and gtk_main returns, unless
// the box is ending already (the process ends then).
static void Destroy(GtkWidget *widget)
{
    TellboxBoxWindow *self = TELLBOX_BOX_WINDOW(widget);
    if (!self->destroyed)
    {
        self->destroyed = true;
        StopAppending(&self->body);
        StopBounding(&self->bound);
        StopWatchingKeys(&self->held);
        if (self->monitorWatch != 0) g_source_remove(self->monitorWatch);
        self->monitorWatch = 0;
        if (!EndHasBegun()) gtk_main_quit();
    }
    GTK_WIDGET_CLASS(tellbox_box_window_parent_class)->destroy(widget);
}

// The view and its buffer are gone with the window's children by now.
static void Finalize(GObject *object)
{
    TellboxBoxWindow *self = TELLBOX_BOX_WINDOW(object);
    FreeText(self->measured);
    EndBody(&self->body);
    g_free(self->title);
    g_free(self->text);
    G_OBJECT_CLASS(tellbox_box_window_parent_class)->finalize(object);
}

static void tellbox_box_window_class_init(TellboxBoxWindowClass *klass)
{
    G_OBJECT_CLASS(klass)->finalize = Finalize;
    GtkWidgetClass *widget = GTK_WIDGET_CLASS(klass);
    widget->realize = Realize;
    widget->map_event = MapEvent;
    widget->key_press_event = Key;
    widget->key_release_event = Key;
    widget->delete_event = DeleteEvent;
    widget->destroy_event = DestroyEvent;
    widget->destroy = Destroy;
}

static void tellbox_box_window_init(TellboxBoxWindow *self)
{
    g_signal_connect(self, "notify::scale-factor", G_CALLBACK(OnScaleChanged), nullptr);
}
