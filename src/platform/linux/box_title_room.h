// The title bar around the box: the room beside the title that the window manager
// takes for its icon and buttons, and GTK's own title bar held to the box's width.
#pragma once

#include <gtk/gtk.h>

// The frame that the window manager will draw around the realized window, in its
// logical pixels (rounded up): on X11, as the manager tells it before the window is
// mapped, asked with _NET_REQUEST_FRAME_EXTENTS and waited for a quarter of a second at
// most; where a manager runs and does not tell it (KWin, i3), the reserve
// (FrameReserve); none on Wayland (where GTK draws the title bar inside the window).
// told: the manager told it; titled: it has a title bar (its top wider than its bottom).
struct BoxFrame
{
    int left, right, top, bottom;
    bool told;
    bool titled;
};
BoxFrame AskFrame(GtkWidget *window);

// The frame assumed on screen before the manager tells one, in logical pixels at scale:
// 4 device pixels at the sides and the bottom and 48 at the top where a window manager
// runs; none without one, and none on Wayland.
BoxFrame FrameReserve(GdkScreen *screen, int scale);

// What is left of area inside such a frame: where the window may be so that the whole
// frame is inside area. area itself where the frame would leave nothing.
GdkRectangle InsideFrame(GdkRectangle area, const BoxFrame &frame);

// The room, in the box's (logical) pixels, that the title bar around the realized
// window takes beside its title, both sides together, for the sizing rules' titleRoom
// (box_sizing.h); the title is titleWidth wide in the window's font. On X11: on each
// side, a reserve for three buttons at the current scale, less where the window manager
// told its frame (its buttons are about as wide as its title bar is tall), and three
// such buttons under Openbox where its bar tells a title font larger than the window's
// (its buttons grow with the font); each side gets the wider side's room, as where the
// title is centred (Breeze, Openbox); a fifth of titleWidth more, for a title font
// larger than the window's (IceWM's); and what the title gains in as large a font as
// the told bar's height says (Openbox's set larger, up to 2.5 times); kNoTitleBar
// where the frame told has no title bar: there is no title to make room for. On GTK's
// own title bar: its close button's room on each side.
int MeasureTitleRoom(GtkWidget *window, const BoxFrame &frame, int titleWidth);
constexpr int kNoTitleBar = -2;

// The end of the title's leading part that any title bar is given: at most this many
// characters, far more than a title bar as wide as a screen shows. Pango lays text out
// in 32-bit units of 1/1024 px, which a title of some 150,000 characters overflows; GTK
// then asks for a window larger than it can draw. It also ends before an explicit bidi
// control that would hold more levels open than libfribidi lays out safely (box_pieces.h).
const int kShownTitleChars = 2000;
const char *ShownTitleEnd(const char *title);

// Whether GTK draws the realized window's title bar itself (its decorations are GTK's:
// the window's csd or solid-csd style class), on Wayland and on X11 with GTK_CSD=1;
// else the window manager draws it. Who draws the title bar is decided by this alone.
bool GtkDrawsTitleBar(GtkWidget *window);

// GTK's own title bar, where GTK draws it (on Wayland, or GTK_CSD=1 on X11): its
// height, and the width it needs to show the title whole (the title in the bar's own
// font and weight, bold in Adwaita, with the bar's close button and padding); both -1
// where the window manager draws the title bar. Its title becomes a label of the
// title's shown part, cut at its end where the bar is held narrower (HoldOwnTitleBar).
// Call once the window is realized.
struct OwnTitleBar
{
    int width;
    int height;
};
OwnTitleBar SetUpOwnTitleBar(GtkWidget *window, const char *title);

// GTK's own title bar held to at most `widest` pixels, its title cut at its end, so that
// a long title cannot make the box wider than the box's own width cap; elsewhere it does
// nothing.
void HoldOwnTitleBar(GtkWidget *window, int widest);
