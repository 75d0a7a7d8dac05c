// Test helper: prints a line for each key press that reaches a window, as another
// client sees it through XInput 2 ("press KEYCODE" or, for the X server's own repeat of
// a held key, "repeat KEYCODE"), after a first line "watching" once it asks for them.
// XInput 2 because GTK takes its keys through it, and where a client has taken a key
// that way no client gets it as a core event. Usage: key_watch WINDOW-ID
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    if (argc != 2)
    {
        std::fputs("usage: key_watch WINDOW-ID\n", stderr);
        return 2;
    }
    Display *display = XOpenDisplay(nullptr);
    if (display == nullptr)
    {
        std::fputs("key_watch: cannot open the display\n", stderr);
        return 1;
    }
    int opcode = 0, event = 0, error = 0;
    int major = 2, minor = 0;
    if (!XQueryExtension(display, "XInputExtension", &opcode, &event, &error) ||
        XIQueryVersion(display, &major, &minor) != Success)
    {
        std::fputs("key_watch: no XInput 2\n", stderr);
        return 1;
    }
    const Window window = static_cast<Window>(std::strtoul(argv[1], nullptr, 0));
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_KeyPress);
    XIEventMask mask = {XIAllMasterDevices, sizeof bits, bits};
    XISelectEvents(display, window, &mask, 1);
    XSync(display, False);
    std::printf("watching\n");
    std::fflush(stdout);
    for (;;)
    {
        XEvent x;
        XNextEvent(display, &x);
        if (x.type != GenericEvent || x.xcookie.extension != opcode) continue;
        if (!XGetEventData(display, &x.xcookie)) continue;
        if (x.xcookie.evtype == XI_KeyPress)
        {
            const XIDeviceEvent *key = static_cast<const XIDeviceEvent *>(x.xcookie.data);
            std::printf("%s %d\n", (key->flags & XIKeyRepeat) != 0 ? "repeat" : "press",
                        key->detail);
            std::fflush(stdout);
        }
        XFreeEventData(display, &x.xcookie);
    }
}
