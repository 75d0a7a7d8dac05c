// The box's text view between its keys and its accessible object: the caret moved across
// the body's cuts (box_body.h) as in the text without them (box_view.cpp), and the caret
// told to screen readers in the text's offsets (box_access.cpp).
#pragma once

#include <gtk/gtk.h>

struct BoxBody;

// From now on, every caret move of view (showing body's buffer) that GTK makes by a key
// lands where the same move lands in the text without cuts, and is told once it is done.
void FollowCaretAcrossCuts(GtkTextView *view, const BoxBody *body);

// Whether view is moving its caret for a key (the caret is told once it has moved).
bool CaretIsMoving(GtkTextView *view);

// The caret and selection of view told to its accessible object's listeners, where they
// moved since last told (box_access.cpp).
void TellCaretOf(GtkTextView *view);

// The offset of mark in buffer.
inline int MarkOffset(GtkTextBuffer *buffer, GtkTextMark *mark)
{
    GtkTextIter at;
    gtk_text_buffer_get_iter_at_mark(buffer, &at, mark);
    return gtk_text_iter_get_offset(&at);
}
