/* The display's first look: its own short connection, before freeglut's. */
#include "display_check.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

/* Most atoms read from the window manager's _NET_SUPPORTED */
static const long DISPLAY_WM_SUPPORTED_MAX = 4096;

/* X errors seen on the check's connection: the window manager's check window,
 * another client's, may be gone */
static int g_check_errors = 0;

static int count_error(Display *, XErrorEvent *)
{
    ++g_check_errors;
    return 0;
}

/* Up to max values of w's format-32 property of the given type, into out; how
 * many, 0 when it is absent, malformed or w is gone. */
static unsigned long read_longs(Display *dpy, Window w, Atom property, Atom type, long *out, long max)
{
    Atom actual = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    const int errors = g_check_errors;
    const bool read = XGetWindowProperty(dpy, w, property, 0, max, False, type, &actual, &format, &count, &after,
                                         &data) == Success;
    XSync(dpy, False); /* an error for a window that is gone comes now */
    if (!read || g_check_errors != errors || actual != type || format != 32 || !data)
        count = 0;
    count = count > static_cast<unsigned long>(max) ? static_cast<unsigned long>(max) : count;
    for (unsigned long i = 0; i < count; ++i)
        out[i] = reinterpret_cast<const long *>(data)[i]; /* format 32 comes as longs */
    if (data)
        XFree(data);
    return count;
}

/* As freeglut decides at glutInit whether to ask the window manager: an EWMH
 * window manager (the root names a check window that names itself) that lists
 * both _NET_WM_STATE and _NET_WM_STATE_FULLSCREEN. */
static bool wm_does_full_screen(Display *dpy)
{
    const Window root = DefaultRootWindow(dpy);
    const Atom check = XInternAtom(dpy, "_NET_SUPPORTING_WM_CHECK", False);
    long wm = 0, self = 0;
    if (read_longs(dpy, root, check, XA_WINDOW, &wm, 1) != 1 || wm == 0 ||
        read_longs(dpy, static_cast<Window>(wm), check, XA_WINDOW, &self, 1) != 1 || self != wm)
        return false;
    static long atoms[DISPLAY_WM_SUPPORTED_MAX];
    const unsigned long n = read_longs(dpy, root, XInternAtom(dpy, "_NET_SUPPORTED", False), XA_ATOM, atoms,
                                       DISPLAY_WM_SUPPORTED_MAX);
    const Atom state = XInternAtom(dpy, "_NET_WM_STATE", False);
    const Atom full = XInternAtom(dpy, "_NET_WM_STATE_FULLSCREEN", False);
    bool has_state = false, has_full = false;
    for (unsigned long i = 0; i < n; ++i) {
        has_state = has_state || static_cast<Atom>(atoms[i]) == state;
        has_full = has_full || static_cast<Atom>(atoms[i]) == full;
    }
    return has_state && has_full;
}

bool check_display(const char *name, DisplayFacts *facts)
{
    Display *dpy = XOpenDisplay(name);
    if (!dpy)
        return false;
    /* the process's handler, for this connection's short life; freeglut's and the
       toolkit's come later */
    XErrorHandler before = XSetErrorHandler(count_error);
    facts->wm_full_screen = wm_does_full_screen(dpy);
    XCloseDisplay(dpy);
    XSetErrorHandler(before);
    return true;
}
