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
// answered, the process ends at once: nothing of the box is torn down first. The window
// and everything it does are box_window.h's.
#include "message_box.h"

#include "box_end.h"
#include "box_facts.h"
#include "box_process.h"
#include "box_text.h"
#include "box_watchdog.h"
#include "box_window.h"

#include <gtk/gtk.h>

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
    const BoxFacts facts = ProbeDisplay(gdk_display_get_default());

    gchar *body = ReadUtf8OrWindows1252(text);
    TellboxBoxWindow *window = NewBoxWindow(facts, ReadUtf8OrWindows1252(caption), body);
    const BoxEnd end = RunBoxWindow(window);
    g_object_unref(window);
    return end;
}
