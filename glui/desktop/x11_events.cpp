/*
 * The windows' X connection before freeglut reads it: what other clients
 * send is tamed, and the watched window's visibility is noted
 * (glui_x11_events.h).
 */
#include "glui_wake.h"
#include "glui_x11_events.h"
#include "glui_x11.h"

#include <GL/freeglut.h>
#include <GL/glx.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xlibint.h> /* xEvent and XESetWireToEvent: Xlib's interface for event converters */

/* Event types whose converters are chained, and how many windows are remembered */
static const int GLUI_GUARDED_TYPES[] = {MapNotify,       UnmapNotify,   VisibilityNotify, ConfigureNotify,
                                         ClientMessage,   PropertyNotify, DestroyNotify,   ReparentNotify,
                                         GravityNotify,   CirculateNotify};
enum { GLUI_WINDOWS_MAX = 16 };

/* Atoms the converters compare with, interned before they are installed */
struct GuardAtoms {
    Atom protocols, delete_window, wm_state, net_wm_state, net_wm_state_hidden;
};

/* A window as the server last reported it (not as another client claims) */
struct KnownWindow {
    Window w;
    int width, height, border;
    bool sized;    /* the size is known */
    bool obscured; /* fully, by the last VisibilityNotify */
};

/* The converters: the ones they chain to, the atoms, the windows seen */
struct EventGuard {
    Display *dpy;
    Bool (*previous[LASTEvent])(Display *, XEvent *, xEvent *);
    GuardAtoms atoms;
    KnownWindow windows[GLUI_WINDOWS_MAX];
    int next_window; /* slot the next unknown window takes, round the table */
};
static EventGuard g_guard;

/* What the server said of the watched window, and the pending call about it */
struct ViewWatch {
    Window w;
    void (*changed)();
    bool mapped, obscured;
    bool state_stale; /* WM_STATE or _NET_WM_STATE changed since last read */
    bool iconic, net_hidden;
    bool call_queued;
};
static ViewWatch g_view;

static void on_view_timer(int)
{
    g_view.call_queued = false;
    if (g_view.changed)
        g_view.changed();
}

/* The watched window may now show or hide: its owner hears of it from a
 * timer, outside Xlib (glutTimerFunc only queues, it sends nothing). Not once
 * GLUT has begun to end: its last XCloseDisplay still reads events. */
static void note_view_change()
{
    if (g_view.call_queued || !g_view.changed || glutGet(GLUT_INIT_STATE) != 1)
        return;
    g_view.call_queued = true;
    glutTimerFunc(0, on_view_timer, 0);
}

/* Other clients' windows whose events wake a reader of another connection,
 * and the pending call about them */
enum { GLUI_FOREIGN_MAX = 2 };
struct ForeignWatch {
    Window w[GLUI_FOREIGN_MAX];
    void (*noted)();
    bool call_queued;
};
static ForeignWatch g_foreign;

static void on_foreign_timer(int)
{
    g_foreign.call_queued = false;
    if (g_foreign.noted)
        g_foreign.noted();
}

/* An event about w: its reader hears of it from a timer, as note_view_change says. */
static void note_foreign(Window w)
{
    if (!w || g_foreign.call_queued || !g_foreign.noted || glutGet(GLUT_INIT_STATE) != 1)
        return;
    for (Window f : g_foreign.w)
        if (f == w) {
            g_foreign.call_queued = true;
            glutTimerFunc(0, on_foreign_timer, 0);
            return;
        }
}

/* What is known of w; with add, a fresh entry when nothing is. */
static KnownWindow *known(Window w, bool add)
{
    for (KnownWindow &k : g_guard.windows)
        if (k.w == w)
            return &k;
    if (!add)
        return nullptr;
    KnownWindow *k = &g_guard.windows[g_guard.next_window];
    g_guard.next_window = (g_guard.next_window + 1) % GLUI_WINDOWS_MAX;
    *k = {w, 0, 0, 0, false, false};
    return k;
}

static void keep_size(Window w, int width, int height, int border)
{
    KnownWindow *k = known(w, true);
    k->width = width;
    k->height = height;
    k->border = border;
    k->sized = true;
}

/* A window's size from the server, for windows whose last real ConfigureNotify
 * came before the converters were installed. */
static void ask_size(Display *dpy, Window w)
{
    XWindowAttributes attr;
    if (w && XGetWindowAttributes(dpy, w, &attr))
        keep_size(w, attr.width, attr.height, attr.border_width);
}

/* A ConfigureNotify another client sent: the window manager's ICCCM one
 * carries the window's place on the root; its size is the server's last. */
static bool tame_configure(XConfigureEvent *e)
{
    const KnownWindow *k = known(e->window, false);
    if (!k || !k->sized)
        return false;
    e->width = k->width;
    e->height = k->height;
    e->border_width = k->border;
    return true;
}

/* Whether freeglut gets the event (already converted into re). */
static bool pass(XEvent *re, bool sent)
{
    const GuardAtoms &a = g_guard.atoms;
    switch (re->type) {
    case ClientMessage: /* every one is sent by a client: its type tells what it is */
        if (glui_wake_is_wake(re->xclient.window, re->xclient.message_type, re->xclient.format)) {
            glui_wake_noted(); /* the toolkit's own threads posted work */
            return true;       /* left for freeglut, which ignores it, so that it does not sleep */
        }
        return re->xclient.message_type == a.protocols ||
               static_cast<Atom>(re->xclient.data.l[0]) != a.delete_window;
    case ConfigureNotify:
        if (sent)
            return tame_configure(&re->xconfigure);
        keep_size(re->xconfigure.window, re->xconfigure.width, re->xconfigure.height, re->xconfigure.border_width);
        return true;
    default:
        break;
    }
    if (sent)
        return false; /* only the server maps, unmaps, hides, moves or destroys */
    switch (re->type) {
    case MapNotify:
    case UnmapNotify: {
        const bool watched = g_view.w && (re->type == MapNotify ? re->xmap.window : re->xunmap.window) == g_view.w;
        if (watched && g_view.mapped != (re->type == MapNotify)) {
            g_view.mapped = re->type == MapNotify;
            note_view_change();
        }
        return re->type == MapNotify;
    }
    case VisibilityNotify: {
        const bool watched = g_view.w && re->xvisibility.window == g_view.w;
        const bool obscured = re->xvisibility.state == VisibilityFullyObscured;
        known(re->xvisibility.window, true)->obscured = obscured;
        if (watched && g_view.obscured != obscured) {
            g_view.obscured = obscured;
            note_view_change();
        }
        return !obscured;
    }
    case DestroyNotify: /* asked about, the window gone ends the program as any lost window does */
        if (g_view.w && re->xdestroywindow.window == g_view.w) {
            g_view.state_stale = true;
            note_view_change();
        }
        return true;
    case PropertyNotify:
        if (g_view.w && re->xproperty.window == g_view.w && (re->xproperty.atom == g_guard.atoms.wm_state || re->xproperty.atom == a.net_wm_state)) {
            g_view.state_stale = true;
            note_view_change();
        }
        return true;
    default:
        return true;
    }
}

/* Runs under the display's lock: reads the event, calls nothing of Xlib. */
static Bool on_wire(Display *dpy, XEvent *re, xEvent *event)
{
    const int type = event->u.u.type & 0x7f;
    if (!g_guard.previous[type](dpy, re, event))
        return False;
    if (type == PropertyNotify || type == DestroyNotify || type == ClientMessage)
        note_foreign(re->xany.window);
    return pass(re, (event->u.u.type & 0x80) != 0) ? True : False;
}

void glui_x11_events_guard()
{
    Display *dpy = glXGetCurrentDisplay();
    if (!dpy || (g_guard.dpy && g_guard.dpy != dpy))
        return;
    if (!g_guard.dpy) {
        g_guard.dpy = dpy;
        GuardAtoms &a = g_guard.atoms;
        a.protocols = XInternAtom(dpy, "WM_PROTOCOLS", False);
        a.delete_window = XInternAtom(dpy, "WM_DELETE_WINDOW", False);
        a.wm_state = XInternAtom(dpy, "WM_STATE", False);
        a.net_wm_state = XInternAtom(dpy, "_NET_WM_STATE", False);
        a.net_wm_state_hidden = XInternAtom(dpy, "_NET_WM_STATE_HIDDEN", False);
        for (int type : GLUI_GUARDED_TYPES) {
            g_guard.previous[type] = XESetWireToEvent(dpy, type, on_wire);
            if (!g_guard.previous[type]) /* no converter before: Xlib's own is the default */
                g_guard.previous[type] = _XWireToEvent;
        }
    }
    ask_size(dpy, glXGetCurrentDrawable());
}

void glui_x11_events_watch(int glut_window, void (*changed)())
{
    const int previous = glutGetWindow();
    glutSetWindow(glut_window);
    const Window w = glXGetCurrentDrawable();
    if (previous > 0 && previous != glut_window)
        glutSetWindow(previous);
    Display *dpy = g_guard.dpy;
    if (!dpy || !w)
        return;
    XWindowAttributes attr;
    if (!XGetWindowAttributes(dpy, w, &attr))
        return;
    keep_size(w, attr.width, attr.height, attr.border_width);
    g_view.w = w;
    g_view.changed = changed;
    g_view.mapped = attr.map_state != IsUnmapped;
    const KnownWindow *k = known(w, false);
    g_view.obscured = k && k->obscured; /* from the server's last word since the converters went in */
    g_view.state_stale = true;
    XSelectInput(dpy, w, attr.your_event_mask | PropertyChangeMask | VisibilityChangeMask | StructureNotifyMask);
    XFlush(dpy);
}

void glui_x11_events_watch_foreign(int slot, unsigned long w, long mask, void (*noted)())
{
    Display *dpy = g_guard.dpy;
    if (!dpy || slot < 0 || slot >= GLUI_FOREIGN_MAX)
        return;
    g_foreign.noted = noted;
    g_foreign.w[slot] = w;
    if (!w)
        return;
    /* the root keeps what this connection asked of it before; another client's window
     * may be gone already, and its BadWindow is no reason to end */
    XWindowAttributes attr;
    const long had = w == DefaultRootWindow(dpy) && XGetWindowAttributes(dpy, w, &attr) ? attr.your_event_mask : 0;
    glui_x11_pass_foreign_errors(true);
    XSelectInput(dpy, w, had | mask);
    XSync(dpy, False);
    glui_x11_pass_foreign_errors(false);
}

/* Up to max atoms of w's property, into out; how many. */
static unsigned long read_atoms(Display *dpy, Window w, Atom property, Atom type, Atom *out, unsigned long max)
{
    Atom actual = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    if (XGetWindowProperty(dpy, w, property, 0, static_cast<long>(max), False, type, &actual, &format, &count,
                           &after, &data) != Success)
        return 0;
    if (actual != type || format != 32 || !data)
        count = 0;
    count = count > max ? max : count;
    for (unsigned long i = 0; i < count; ++i)
        out[i] = reinterpret_cast<const unsigned long *>(data)[i]; /* format 32 comes as longs */
    if (data)
        XFree(data);
    return count;
}

/* Most atoms read from _NET_WM_STATE */
enum { GLUI_NET_STATES_MAX = 32 };

bool glui_x11_view_hidden()
{
    Display *dpy = g_guard.dpy;
    if (!dpy || !g_view.w)
        return false;
    if (g_view.state_stale) {
        g_view.state_stale = false;
        const GuardAtoms &a = g_guard.atoms;
        Atom state[2] = {0, 0};
        g_view.iconic = read_atoms(dpy, g_view.w, a.wm_state, a.wm_state, state, 2) >= 1 && state[0] == IconicState;
        Atom net[GLUI_NET_STATES_MAX];
        const unsigned long n = read_atoms(dpy, g_view.w, a.net_wm_state, XA_ATOM, net, GLUI_NET_STATES_MAX);
        g_view.net_hidden = false;
        for (unsigned long i = 0; i < n; ++i)
            g_view.net_hidden = g_view.net_hidden || net[i] == a.net_wm_state_hidden;
    }
    return !g_view.mapped || g_view.obscured || g_view.iconic || g_view.net_hidden;
}
