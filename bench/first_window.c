/* Times one program from exec to its first window on the X display $DISPLAY.
 *
 *   first_window COMMAND [ARGUMENT...]
 *
 * Listens for the root window's MapNotify events before it starts COMMAND, so no map
 * is missed; prints the milliseconds from just before fork/exec to the first map of a
 * top-level window (a child of the root that is not override-redirect), then kills
 * COMMAND. Meant for a display of its own, with no other client mapping windows.
 * Exit status: 0 with the time on stdout; 1 if no window appeared within 20 s. */
#define _POSIX_C_SOURCE 200809L

#include <X11/Xlib.h>

#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static const double kGiveUpMs = 20000.0;

static double NowMs(void)
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (double)now.tv_sec * 1000.0 + (double)now.tv_nsec / 1e6;
}

static pid_t Start(char **command)
{
    pid_t child = fork();
    if (child == 0)
    {
        execvp(command[0], command);
        perror(command[0]);
        _exit(127);
    }
    return child;
}

static int IsTopLevelMap(const XEvent *event, Window root)
{
    return event->type == MapNotify && event->xmap.event == root && !event->xmap.override_redirect;
}

/* Waits for the first top-level map; returns its time, or a negative number on giving up. */
static double WaitForFirstMap(Display *display, Window root, double start)
{
    struct pollfd connection = {ConnectionNumber(display), POLLIN, 0};
    for (;;)
    {
        while (XPending(display) > 0)
        {
            XEvent event;
            XNextEvent(display, &event);
            if (IsTopLevelMap(&event, root)) return NowMs();
        }
        double left = kGiveUpMs - (NowMs() - start);
        if (left <= 0) return -1.0;
        poll(&connection, 1, (int)left + 1);
    }
}

int main(int argc, char **argv)
{
    if (argc < 2)
    {
        fputs("usage: first_window COMMAND [ARGUMENT...]\n", stderr);
        return 2;
    }
    Display *display = XOpenDisplay(NULL);
    if (display == NULL)
    {
        fputs("first_window: cannot open the display\n", stderr);
        return 2;
    }
    Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, False); /* listening before the command starts */

    double start = NowMs();
    pid_t child = Start(argv + 1);
    double mapped = child > 0 ? WaitForFirstMap(display, root, start) : -1.0;
    if (child > 0)
    {
        kill(child, SIGKILL);
        waitpid(child, NULL, 0);
    }
    XCloseDisplay(display);

    if (mapped < 0)
    {
        fprintf(stderr, "first_window: no window from %s\n", argv[1]);
        return 1;
    }
    printf("%.3f\n", mapped - start);
    return 0;
}
