// What a screen reader is told about the box: the window is a dialog named by its
// title, described by its message, so that the reader announces title, role and
// message (and shows them on the braille line) and then the focused OK button; the
// information icon is named; the text can be read line by line with a caret.
#pragma once

#include "own_words.h"

#include <gtk/gtk.h>

#include <string>

// Characters of the message the dialog's description holds at most, and of the title
// its name holds: about two minutes of speech at a screen reader's usual rate each. A longer
// one is told by its leading part, cut at a line break (or else a blank) and followed
// by kMessageGoesOn or kTitleGoesOn in the user's language (alone, where that part is
// blank).
inline constexpr int kSpokenChars = 2000;
inline constexpr int kSpokenMessageChars = kSpokenChars;
inline constexpr char kMessageGoesOn[] =
    // TRANSLATORS: spoken by a screen reader after the leading part of a long message;
    // Tab is the key that moves into the message's text.
    N_("The message goes on: Tab to its text to read all of it.");
// TRANSLATORS: spoken by a screen reader after the leading part of a long title; Ctrl+C
// is the key that copies the box, its whole title included (as the keyboard names it).
inline constexpr char kTitleGoesOn[] = N_("The title goes on: Ctrl+C copies all of it.");

// The description announced with the box: the whole UTF-8 message, or its leading part.
std::string SpokenMessage(const char *message);

// The name announced with the box, which a screen reader reads as its title: the whole
// UTF-8 title or its leading part; for an empty title, GTK's own name of an untitled
// information dialog ("Information", in the locale's language).
std::string SpokenTitle(const char *title);

// The window as a dialog with the title as its name and the message as its description.
void PresentAsDialog(GtkWidget *window, const char *title, const char *message);

// The information icon's name, as screen readers speak it.
void NameInformationIcon(GtkWidget *icon);

// A caret in the read-only text while it has the focus, at the first character, so
// that the arrow keys move by line and character and a screen reader reads as it goes.
void BrowseWithCaret(GtkTextView *view);

struct BoxBody;

// A read-only text view over body's buffer whose accessible object reads the text
// as it stands: the invisible line feeds at the body's cuts are left out of every
// offset, count and event, so that offset n holds the text's character n; where a word
// or sentence runs across a cut, it is read whole. body outlives the view.
GtkWidget *NewReadableTextView(BoxBody *body);
