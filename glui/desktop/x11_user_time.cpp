/*
 * Each press marked as its window's _NET_WM_USER_TIME, from the presses the
 * converters see (glui_x11_events.h, glui_x11_events_mark_user_time); GLUT's
 * connection.
 */
#include "glui_x11.h"
#include "glui_x11_events.h"
#include "glui_x11_events_parts.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

/*
 * The user's latest key or button press in each of the program's windows,
 * written to it as _NET_WM_USER_TIME (EWMH: a client updates it at user
 * activity) from a GLUT timer, once the start-up focus is settled: until then
 * a panel keeps the 0 that asks not to be focused.
 *
 * It is written on the window itself, not on a _NET_WM_USER_TIME_WINDOW, so
 * that the window manager hears of it: weston 10 needs that to survive another
 * X client's copy. When a Wayland program's selection goes away, weston's
 * clipboard (libweston/clipboard.c, clipboard_set_selection) puts its own copy
 * in its place, and xwayland/selection.c's weston_wm_set_selection claims the X
 * CLIPBOARD for it at CurrentTime without flushing: the claim waits in XCB's
 * buffer until weston's window manager next reads an X event. If another
 * client takes the CLIPBOARD meanwhile, weston_wm_handle_xfixes_selection_notify
 * sends its TARGETS request behind the stale claim, the server makes weston the
 * owner again and hands it its own request, weston_wm_handle_selection_request
 * answers it, and weston converts from itself without end until it crashes.
 * A key or click here between the two sends weston's claim on its way.
 */
enum { GLUI_USER_TIME_WINDOWS = 4 };
struct UserTimeMarks {
    Atom atom;                        /* _NET_WM_USER_TIME */
    bool on;                          /* the start-up focus is settled */
    bool write_queued;                /* the timer that writes them is set */
    Window w[GLUI_USER_TIME_WINDOWS]; /* pressed in since the last write; 0: free */
    unsigned long time[GLUI_USER_TIME_WINDOWS];
};
static UserTimeMarks g_user_time;

/* The marks noted, written on the program's thread outside Xlib's lock. */
static void on_user_time_timer(int)
{
    g_user_time.write_queued = false;
    Display *dpy = glui_x11_events_display();
    for (int i = 0; i < GLUI_USER_TIME_WINDOWS; ++i) {
        if (!g_user_time.w[i])
            continue;
        const long time = static_cast<long>(g_user_time.time[i]); /* format 32 properties are longs to Xlib */
        if (dpy)
            XChangeProperty(dpy, g_user_time.w[i], g_user_time.atom, XA_CARDINAL, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char *>(&time), 1);
        g_user_time.w[i] = 0;
    }
    if (dpy)
        XFlush(dpy);
}

void glui_x11_user_time_note(Window w, unsigned long time)
{
    if (!g_user_time.on || !w)
        return;
    int slot = -1;
    for (int i = 0; i < GLUI_USER_TIME_WINDOWS && slot < 0; ++i)
        if (g_user_time.w[i] == w)
            slot = i;
    for (int i = 0; i < GLUI_USER_TIME_WINDOWS && slot < 0; ++i)
        if (!g_user_time.w[i])
            slot = i;
    if (slot < 0)
        return; /* more windows pressed in within one read than the program has: the rest wait for their next press */
    g_user_time.w[slot] = w;
    g_user_time.time[slot] = time;
    if (!g_user_time.write_queued)
        g_user_time.write_queued = glui_x11_later(on_user_time_timer, 0);
}

void glui_x11_user_time_start(Display *dpy)
{
    g_user_time.atom = XInternAtom(dpy, "_NET_WM_USER_TIME", False);
}

void glui_x11_events_mark_user_time() { g_user_time.on = true; }
