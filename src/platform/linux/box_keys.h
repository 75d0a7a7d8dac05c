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

// Keys by X keycode: those held down when the box got the focus, until released, and
// the X server's time just after it was asked.
struct HeldKeys
{
    unsigned char down[32];
    guint32 noted;
};

// On X11, notes the keys that are down now (none elsewhere: a Wayland client hears
// only of presses that begin while it has the keyboard). window has the focus.
void NoteKeysDown(HeldKeys *held, GdkWindow *window);

// Whether key is a held key's repeat or release: a press that reaches the box from
// before the keys were noted began while the box had the focus, and counts; a release
// takes the key off.
bool IsHeld(HeldKeys *held, const GdkEventKey *key);
