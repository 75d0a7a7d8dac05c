// The keys the box answers: Enter and Escape close it, Ctrl+C and Ctrl+Insert copy it.
// A key that was already down when the box got the focus (an Enter pressed in a
// terminal and still held, which X repeats) is no answer until it has been released.
#pragma once

#include <gtk/gtk.h>

// Ctrl+C or Ctrl+Insert, whichever keyboard layout group is active: a key matches by
// its keyval, or, as GTK's own accelerators match, by being a key that gives that
// keyval in any group. Where no group has a Latin c, the key in C's place is Ctrl+C.
bool IsCopyKey(const GdkEventKey *key);

bool IsClosingKey(const GdkEventKey *key);

// Keys by X keycode: those held down when the box last got the focus, until released.
struct HeldKeys
{
    unsigned char down[32];    // held: their presses and releases reach nothing
    unsigned char pressed[32]; // pressed while the box had the focus, until released
    unsigned char keymap[32];  // the last KeymapNotify's keys
    GdkWindow *window;         // whose focus is watched; null when not watching
    unsigned long xid;         // its X window
    int xinput;                // the XInput extension's major opcode, -1 without, 0 unread
    bool afterFocus;           // the last event seen was a core FocusIn to the window
    bool afterKeymap;          // the last event seen was a KeymapNotify
};

// On X11, from now on notes the keys that are down each time the realized window gets
// the focus (nothing elsewhere: a Wayland client hears only of presses that begin while
// it has the keyboard). The X server tells them in the event beside the focus, so a
// repeat of a held key that comes before the box has handled its focus is still known
// as one; and a repeat the server marks as one (XInput 2) of a key the box has not seen
// pressed is held too.
void WatchKeysDown(HeldKeys *held, GdkWindow *window);
void StopWatchingKeys(HeldKeys *held);

// Whether key is a held key's repeat or release: a release takes the key off, and a
// press after that counts.
bool IsHeld(HeldKeys *held, const GdkEventKey *key);
