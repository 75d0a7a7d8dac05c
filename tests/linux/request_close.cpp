// Test helper: asks a top-level window to close, as a window manager's close button
// does, by sending it a WM_DELETE_WINDOW message; with --window-manager, asks the
// window manager to close it (_NET_CLOSE_WINDOW, as a pager or taskbar does), which
// does what its close button does; or, with --destroy, destroys it from this other
// client, asking nothing. Usage: request_close [--destroy | --window-manager] WINDOW-ID
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

// A client message of type about window, with its first two data words.
static XEvent NewClientMessage(Display *display, Window window, const char *type, long first,
                               long second)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, type, False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = first;
    event.xclient.data.l[1] = second;
    return event;
}

static void RequestClose(Display *display, Window window)
{
    const long deleteWindow = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    XEvent event = NewClientMessage(display, window, "WM_PROTOCOLS", deleteWindow, CurrentTime);
    XSendEvent(display, window, False, NoEventMask, &event);
}

static void AskWindowManagerToClose(Display *display, Window window)
{
    // Source 2: from a pager, the user's own request.
    XEvent event = NewClientMessage(display, window, "_NET_CLOSE_WINDOW", CurrentTime, 2);
    XSendEvent(display, DefaultRootWindow(display), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
}

int main(int argc, char **argv)
{
    const bool destroy = argc == 3 && std::strcmp(argv[1], "--destroy") == 0;
    const bool throughManager = argc == 3 && std::strcmp(argv[1], "--window-manager") == 0;
    if (argc != 2 && !destroy && !throughManager)
    {
        std::fputs("usage: request_close [--destroy | --window-manager] WINDOW-ID\n", stderr);
        return 2;
    }
    Display *display = XOpenDisplay(nullptr);
    if (display == nullptr)
    {
        std::fputs("request_close: cannot open the display\n", stderr);
        return 2;
    }

    const Window window = std::strtoul(argv[argc - 1], nullptr, 0);
    if (destroy)
        XDestroyWindow(display, window);
    else if (throughManager)
        AskWindowManagerToClose(display, window);
    else
        RequestClose(display, window);
    XCloseDisplay(display); // flushes the request
    return 0;
}
