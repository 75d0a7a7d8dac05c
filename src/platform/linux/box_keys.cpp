// Matching the box's keys, and the keys held down from before the box had the focus.
#include "box_keys.h"

#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <gdk/gdkx.h>
#include <string.h>
#include <xcb/xcbext.h>

// XInput's opcode, asked for with the box's other requests as it is watched and read at
// its first event: a query of its own would be a round trip of the start (GDK keeps the
// one it made to itself).
static xcb_extension_t sXInput = {"XInputExtension", 0};

// The key that has C on a US keyboard: evdev's KEY_C (46) plus 8, as X servers and GDK's
// Wayland backend number keys.
static const guint16 kKeycodeOfC = 54;

enum class Match
{
    Yes,
    No,
    NotInKeymap, // no key of any group gives the keyval
};

static Match MatchKey(const GdkEventKey *key, guint keyval)
{
    if (key->keyval == keyval) return Match::Yes;
    GdkKeymap *keymap = gdk_keymap_get_for_display(gdk_window_get_display(key->window));
    g_autofree GdkKeymapKey *keys = nullptr;
    gint count = 0;
    if (!gdk_keymap_get_entries_for_keyval(keymap, keyval, &keys, &count) || count == 0)
        return Match::NotInKeymap;
    for (gint i = 0; i < count; ++i)
        if (keys[i].keycode == key->hardware_keycode) return Match::Yes;
    return Match::No;
}

static bool IsKeyFor(const GdkEventKey *key, guint keyval)
{
    return MatchKey(key, keyval) == Match::Yes;
}

// With only layouts that have no Latin c (Russian, Greek, Hebrew, Arabic), the key in
// C's place, as browsers match Ctrl+C.
static bool IsCopyLetter(const GdkEventKey *key)
{
    const Match match = MatchKey(key, GDK_KEY_c);
    return match == Match::Yes ||
           (match == Match::NotInKeymap && key->hardware_keycode == kKeycodeOfC);
}

bool IsCopyKey(const GdkEventKey *key)
{
    if ((key->state & gtk_accelerator_get_default_mod_mask()) != GDK_CONTROL_MASK) return false;
    return IsCopyLetter(key) || IsKeyFor(key, GDK_KEY_Insert) || IsKeyFor(key, GDK_KEY_KP_Insert);
}

bool IsClosingKey(const GdkEventKey *key)
{
    switch (key->keyval)
    {
    case GDK_KEY_Escape:
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter:
        return true;
    default:
        return false;
    }
}

// KeymapNotify added to what the box's window asks for (GDK's own mask has no bit for it).
static void SelectKeymapNotify(const HeldKeys *held)
{
    Display *display = GDK_WINDOW_XDISPLAY(held->window);
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, held->xid, &attributes) == 0) return;
    XSelectInput(display, held->xid, attributes.your_event_mask | KeymapStateMask);
}

// Takes the keys down as the box gets the focus as its held keys, but for those the box
// has seen pressed itself.
static void HoldKeysDown(HeldKeys *held, const char *vector)
{
    for (size_t i = 0; i < sizeof held->down; ++i)
    {
        const unsigned char down = static_cast<unsigned char>(vector[i]);
        held->pressed[i] = static_cast<unsigned char>(held->pressed[i] & down);
        held->down[i] = static_cast<unsigned char>(down & ~held->pressed[i]);
    }
}

// Where no KeymapNotify came right after the box's core FocusIn, something (a
// gdk_window_set_events of GDK's, which sets the whole mask) has dropped the box's
// selection of them: the keys down are asked for instead, and the selection made again.
// The answer tells the keys down as the box handles the focus, not as it came: a busy
// box may take a key pressed since for a held one. With XInput 2 (GDK's own way) the
// selection is only made again: the server marks its repeats there.
static void AskKeysDown(HeldKeys *held)
{
    Display *display = GDK_WINDOW_XDISPLAY(held->window);
    char vector[32];
    XQueryKeymap(display, vector);
    HoldKeysDown(held, vector);
    SelectKeymapNotify(held);
}

static bool IsBoxWindow(const HeldKeys *held, Window window)
{
    return window == held->xid;
}

// The X server sends KeymapNotify, with the keys down, to the box's window with each
// FocusIn to it, in order with the keys: a repeat already on its way when the focus came
// is behind it. GDK takes the focus through XInput 2, where the core FocusIn that the
// KeymapNotify follows is not delivered, and the XI_FocusIn comes after it instead. The
// KeymapNotify beside an EnterNotify is not taken: the keys pressed and released
// elsewhere while the box had no focus would be held until pressed again in it.
static GdkFilterReturn NoteKeysDown(GdkXEvent *event, GdkEvent *, gpointer data)
{
    XEvent *x = static_cast<XEvent *>(event);
    HeldKeys *held = static_cast<HeldKeys *>(data);
    const bool afterFocus = held->afterFocus;
    const bool afterKeymap = held->afterKeymap;
    held->afterFocus = x->type == FocusIn && IsBoxWindow(held, x->xfocus.window);
    held->afterKeymap = x->type == KeymapNotify;
    if (afterFocus && x->type != KeymapNotify) AskKeysDown(held);
    if (x->type == KeymapNotify)
    {
        static_assert(sizeof held->down == sizeof x->xkeymap.key_vector, "one bit a keycode");
        memcpy(held->keymap, x->xkeymap.key_vector, sizeof held->keymap);
        if (afterFocus) HoldKeysDown(held, reinterpret_cast<const char *>(held->keymap));
        return GDK_FILTER_CONTINUE;
    }
    if (x->type != GenericEvent || x->xcookie.data == nullptr) return GDK_FILTER_CONTINUE;
    if (held->xinput == 0)
    {
        const xcb_query_extension_reply_t *xinput =
            xcb_get_extension_data(XGetXCBConnection(x->xcookie.display), &sXInput);
        held->xinput = xinput != nullptr && xinput->present ? xinput->major_opcode : -1;
    }
    if (x->xcookie.extension != held->xinput) return GDK_FILTER_CONTINUE;
    if (x->xcookie.evtype == XI_FocusIn)
    {
        const XIFocusInEvent *focus = static_cast<const XIFocusInEvent *>(x->xcookie.data);
        if (!IsBoxWindow(held, focus->event)) return GDK_FILTER_CONTINUE;
        if (afterKeymap)
            HoldKeysDown(held, reinterpret_cast<const char *>(held->keymap));
        else
            SelectKeymapNotify(held);
    }
    else if (x->xcookie.evtype == XI_KeyPress)
    {
        // The server's own repeat of a key the box has not seen pressed: a key held since
        // before the box had the focus, whatever the KeymapNotify said.
        const XIDeviceEvent *key = static_cast<const XIDeviceEvent *>(x->xcookie.data);
        const unsigned code = static_cast<unsigned>(key->detail) % (8 * sizeof held->down);
        const unsigned char bit = static_cast<unsigned char>(1u << (code % 8));
        if ((key->flags & XIKeyRepeat) != 0 && (held->pressed[code / 8] & bit) == 0)
            held->down[code / 8] = static_cast<unsigned char>(held->down[code / 8] | bit);
    }
    return GDK_FILTER_CONTINUE;
}

void WatchKeysDown(HeldKeys *held, GdkWindow *window)
{
    memset(held, 0, sizeof *held);
    if (!GDK_IS_X11_WINDOW(window)) return;
    xcb_prefetch_extension_data(XGetXCBConnection(GDK_WINDOW_XDISPLAY(window)), &sXInput);
    held->window = window;
    held->xid = GDK_WINDOW_XID(window);
    SelectKeymapNotify(held);
    // KeymapNotify names no window of its own: the filter sees every event.
    gdk_window_add_filter(nullptr, NoteKeysDown, held);
}

void StopWatchingKeys(HeldKeys *held)
{
    if (held->window == nullptr) return;
    gdk_window_remove_filter(nullptr, NoteKeysDown, held);
    held->window = nullptr;
}

bool IsHeld(HeldKeys *held, const GdkEventKey *key)
{
    const unsigned char bit = static_cast<unsigned char>(1u << (key->hardware_keycode % 8));
    const size_t at = key->hardware_keycode / 8 % sizeof held->down;
    unsigned char &down = held->down[at];
    unsigned char &pressed = held->pressed[at];
    const bool release = key->type == GDK_KEY_RELEASE;
    if ((down & bit) == 0)
    {
        pressed = static_cast<unsigned char>(release ? pressed & ~bit : pressed | bit);
        return false;
    }
    if (release) down = static_cast<unsigned char>(down & ~bit);
    return true;
}
