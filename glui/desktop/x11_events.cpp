/*
 * GLUT's Xlib connection before freeglut reads it: what other clients
 * send is tamed, and the watched window's visibility is noted
 * (glui_x11_events.h).
 */
#include "glui_wake.h"
#include "glui_x11_events.h"
#include "glui_x11_events_parts.h"
#include "glui_x11.h"
#include "glui_x11_keys.h"

#include <GL/glx.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xlibint.h> /* xEvent and XESetWireToEvent: Xlib's interface for event converters */

#include <cstdio>

/* Event types whose converters are chained: what may change a window's state, and
 * the user's acts in the watched window */
static const int GLUI_GUARDED_TYPES[] = {MapNotify,     UnmapNotify,    VisibilityNotify, ConfigureNotify,
                                         ClientMessage, PropertyNotify, DestroyNotify,    ReparentNotify,
                                         GravityNotify, CirculateNotify, KeyPress,        ButtonPress,
                                         MotionNotify,  Expose,          KeyRelease,      FocusIn,
                                         FocusOut,      ButtonRelease};
/* Counts: windows remembered, the watched window's ancestors watched */
enum { GLUI_WINDOWS_MAX = 16, GLUI_ANCESTORS_MAX = 8 };

/* Atoms the converters compare with, interned before they are installed */
struct GuardAtoms {
    Atom protocols, delete_window, wm_state, net_wm_state, net_wm_state_hidden, compositor;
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

/*
 * What is known of the watched window, and the pending call about it. The
 * server's own events decide whether it can be seen: its map state (its own
 * and its ancestors'), full obscuring. A window manager's state read from a
 * property (WM_STATE Iconic, _NET_WM_STATE_HIDDEN) may have been written by
 * any client, and X does not say which: it counts only where the server
 * cannot tell (a compositing manager redirects the window, so Visibility says
 * nothing and a minimised window stays mapped), and only until the user's
 * next key, click, pointer move or expose in the window, or until it is
 * written again.
 */
struct ViewWatch {
    Window w;
    void (*changed)();
    bool obscured;     /* fully, by the last VisibilityNotify */
    bool state_stale;  /* WM_STATE or _NET_WM_STATE changed since last read */
    bool tree_stale;   /* the window or an ancestor mapped, unmapped or reparented since last asked */
    bool viewable;     /* mapped with every ancestor, as last asked */
    bool said_hidden;  /* Iconic or _NET_WM_STATE_HIDDEN, as last read */
    bool managed;      /* it has a WM_STATE: a window manager manages it */
    bool composited;   /* a compositing manager runs, as last asked */
    bool user_acted;   /* a key, click, pointer move or expose in it since the state was written */
    bool mapped_again; /* mapped by the program since its last reparent */
    ForeignSelection ancestor[GLUI_ANCESTORS_MAX]; /* up from its parent, the root left out */
    int ancestors;
    bool call_queued;
};
static ViewWatch g_view;

static void refresh_view();

static void on_view_timer(int)
{
    g_view.call_queued = false;
    refresh_view();
    if (g_view.changed)
        g_view.changed();
}

/* The watched window may now show or hide: its owner hears of it from a
 * timer, outside Xlib (the window layer's, which only queues: it sends
 * nothing). Not once GLUT has begun to end: its last XCloseDisplay still reads
 * events. */
static void note_view_change()
{
    if (g_view.call_queued || !g_view.changed)
        return;
    g_view.call_queued = glui_x11_later(on_view_timer, 0);
}

/* The server's time of the latest key or button event it sent (not one another
 * client sent: its time is the sender's say), milliseconds; 0 before any.
 * Xlib may have read a few events ahead of the one being handled, so this is
 * that event's time or a later user event's. */
static unsigned long g_input_time;

static bool is_ancestor(Window w)
{
    for (int i = 0; w && i < g_view.ancestors; ++i)
        if (g_view.ancestor[i].w == w)
            return true;
    return false;
}

/* What is known of w; with add, a fresh entry when nothing is. */
/* The program's windows whose keyboard focus is followed (the panels, and their
 * keeper while a panel appears), and the pending call about them */
enum { GLUI_FOCUS_WATCH_MAX = 8 };
struct FocusWatch {
    Window w[GLUI_FOCUS_WATCH_MAX];
    int count;
    void (*moved)();
    bool call_queued;
};
static FocusWatch g_focus_watch;

static void on_focus_timer(int)
{
    g_focus_watch.call_queued = false;
    if (g_focus_watch.moved)
        g_focus_watch.moved();
}

/* The server's FocusIn or FocusOut on w. Every mode and detail is news, a grab's
 * too: the watcher asks the server where the focus is now, which a grab does not
 * move and a frame of the window keeps. From a timer, as note_view_change says. */
static void note_focus(Window w)
{
    if (g_focus_watch.call_queued || !g_focus_watch.moved)
        return;
    for (int i = 0; i < g_focus_watch.count; ++i)
        if (g_focus_watch.w[i] == w) {
            g_focus_watch.call_queued = glui_x11_later(on_focus_timer, 0);
            return;
        }
}

/* Keys that reach one of the program's windows go to another instead (the
 * panel's, to the viewer, while the panel appears) */
struct KeyForward {
    Window from, to;
};
static KeyForward g_key_forward;

static void forward_key(XKeyEvent *e)
{
    if (g_key_forward.from && e->window == g_key_forward.from) {
        e->window = g_key_forward.to;
        e->subwindow = 0;
    }
}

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

/* The window an event of these types is about (not the one it was reported on). */
static Window subject(const XEvent *re)
{
    switch (re->type) {
    case MapNotify:
        return re->xmap.window;
    case UnmapNotify:
        return re->xunmap.window;
    case ReparentNotify:
        return re->xreparent.window;
    case DestroyNotify:
        return re->xdestroywindow.window;
    default:
        return re->xany.window;
    }
}

/* The user's key, click, pointer move or expose in the watched window: a state
 * read from a property no longer hides it. Another client may send these too;
 * it can only wake the program by them. */
static void note_user_act(const XEvent *re)
{
    if (!g_view.w || re->xany.window != g_view.w || g_view.user_acted)
        return;
    g_view.user_acted = true;
    if (g_view.said_hidden)
        note_view_change();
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
    case KeyPress:
    case KeyRelease: /* typed or sent, keys act as typed */
        if (!sent)
            g_input_time = re->xkey.time;
        forward_key(&re->xkey);
        if (re->type == KeyPress) {
            if (!sent)
                glui_x11_user_time_note(re->xkey.window, re->xkey.time);
            note_user_act(re);
        }
        return true;
    case ButtonRelease:
        if (!sent)
            g_input_time = re->xbutton.time;
        return true;
    case ButtonPress:
        if (!sent) {
            g_input_time = re->xbutton.time;
            glui_x11_user_time_note(re->xbutton.window, re->xbutton.time);
        }
        note_user_act(re);
        return true;
    case MotionNotify:
    case Expose:
        note_user_act(re);
        return true;
    default:
        break;
    }
    if (sent)
        return false; /* only the server maps, unmaps, hides, moves or destroys */
    const Window about = subject(re);
    const bool watched = g_view.w && about == g_view.w;
    switch (re->type) {
    case MapNotify:
    case UnmapNotify:
    case ReparentNotify:
        if (watched || is_ancestor(about)) {
            g_view.tree_stale = true;
            g_view.state_stale = g_view.state_stale || (watched && re->type == ReparentNotify);
            g_view.mapped_again = g_view.mapped_again && !(watched && re->type == ReparentNotify);
            note_view_change();
        }
        return re->type != UnmapNotify;
    case VisibilityNotify: {
        const bool obscured = re->xvisibility.state == VisibilityFullyObscured;
        known(re->xvisibility.window, true)->obscured = obscured;
        if (watched) {
            g_view.obscured = obscured;
            note_view_change();
        }
        return !obscured;
    }
    case DestroyNotify: /* asked about, the window gone ends the program as any lost window does */
        if (watched || is_ancestor(about)) {
            g_view.state_stale = true;
            g_view.tree_stale = true;
            note_view_change();
        }
        return true;
    case FocusIn:
    case FocusOut:
        note_focus(re->xfocus.window);
        return true;
    case PropertyNotify:
        if (watched && (re->xproperty.atom == a.wm_state || re->xproperty.atom == a.net_wm_state)) {
            g_view.state_stale = true;
            note_view_change();
        }
        return true;
    default:
        return true;
    }
}

/* Runs under the display's lock: reads the event, calls nothing of Xlib. */
/* Who hears that a window moved or gained or lost the keyboard focus, and the pending call */
struct FramesWatch {
    void (*noted)();
    bool call_queued;
};
static FramesWatch g_frames;

static void on_frames_timer(int)
{
    g_frames.call_queued = false;
    if (g_frames.noted)
        g_frames.noted();
}

/* One of the program's windows moved, or the focus moved: its watcher hears of it from a
 * timer, as note_view_change says. */
static void note_frames()
{
    if (g_frames.call_queued || !g_frames.noted)
        return;
    g_frames.call_queued = glui_x11_later(on_frames_timer, 0);
}

static Bool on_wire(Display *dpy, XEvent *re, xEvent *event)
{
    const int type = event->u.u.type & 0x7f;
    if (!g_guard.previous[type](dpy, re, event))
        return False;
    if (type == PropertyNotify || type == DestroyNotify || type == ClientMessage)
        glui_x11_foreign_note(re->xany.window);
    if (type == ConfigureNotify || type == ReparentNotify || type == FocusIn || type == FocusOut)
        note_frames(); /* a window manager's frame is taken on with a reparent */
    const bool passed = pass(re, (event->u.u.type & 0x80) != 0);
    /* recorded where it goes: a key forwarded to the keeper is no panel's */
    if (passed && (type == KeyPress || type == KeyRelease))
        glui_x11_keys_note(type == KeyPress, re->xkey.keycode, re->xkey.state, re->xkey.time, re->xkey.window);
    return passed ? True : False;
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
        char name[32];
        std::snprintf(name, sizeof name, "_NET_WM_CM_S%d", DefaultScreen(dpy));
        a.compositor = XInternAtom(dpy, name, False);
        glui_x11_user_time_start(dpy);
        for (int type : GLUI_GUARDED_TYPES) {
            g_guard.previous[type] = XESetWireToEvent(dpy, type, on_wire);
            if (!g_guard.previous[type]) /* no converter before: Xlib's own is the default */
                g_guard.previous[type] = _XWireToEvent;
        }
    }
    ask_size(dpy, glXGetCurrentDrawable());
}

/* The watched window's ancestors up to the root, watched for their map state. */
static void watch_ancestors(Display *dpy)
{
    Window up[GLUI_ANCESTORS_MAX];
    int n = 0;
    Window w = g_view.w;
    glui_x11_pass_foreign_errors(true);
    while (n < GLUI_ANCESTORS_MAX) {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(dpy, w, &root, &parent, &children, &count))
            break;
        if (children)
            XFree(children);
        if (!parent || parent == root)
            break;
        up[n++] = w = parent;
    }
    glui_x11_pass_foreign_errors(false);
    for (int i = n; i < g_view.ancestors; ++i)
        glui_x11_foreign_unselect(dpy, &g_view.ancestor[i]);
    for (int i = 0; i < n; ++i) /* a window of ours needs nothing: freeglut asks for its structure */
        if (!glui_x11_foreign_select(dpy, &g_view.ancestor[i], up[i], StructureNotifyMask))
            g_view.ancestor[i] = ForeignSelection{up[i], 0, 0};
    g_view.ancestors = n;
}

/* Up to max atoms of w's property, into out; how many (-1: no such property). */
static long read_atoms(Display *dpy, Window w, Atom property, Atom type, Atom *out, unsigned long max)
{
    Atom actual = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    if (XGetWindowProperty(dpy, w, property, 0, static_cast<long>(max), False, type, &actual, &format, &count,
                           &after, &data) != Success)
        return -1;
    if (actual == None) {
        if (data)
            XFree(data);
        return -1;
    }
    if (actual != type || format != 32 || !data)
        count = 0;
    count = count > max ? max : count;
    for (unsigned long i = 0; i < count; ++i)
        out[i] = reinterpret_cast<const unsigned long *>(data)[i]; /* format 32 comes as longs */
    if (data)
        XFree(data);
    return static_cast<long>(count);
}

/* Most atoms read from _NET_WM_STATE */
enum { GLUI_NET_STATES_MAX = 32 };

/* The window manager's word on the watched window, as its properties say now. */
static void read_state(Display *dpy)
{
    const GuardAtoms &a = g_guard.atoms;
    Atom state[2] = {0, 0};
    const long n_state = read_atoms(dpy, g_view.w, a.wm_state, a.wm_state, state, 2);
    g_view.managed = n_state >= 0;
    bool hidden = n_state >= 1 && state[0] == IconicState;
    Atom net[GLUI_NET_STATES_MAX];
    const long n = read_atoms(dpy, g_view.w, a.net_wm_state, XA_ATOM, net, GLUI_NET_STATES_MAX);
    for (long i = 0; i < n; ++i)
        hidden = hidden || net[i] == a.net_wm_state_hidden;
    g_view.said_hidden = hidden;
    g_view.user_acted = false; /* written anew: it counts again until the user's next act */
    g_view.composited = XGetSelectionOwner(dpy, a.compositor) != None;
}

/*
 * What the server says of the watched window now, asked after its events.
 * Taken into another client's window that no window manager manages (no
 * WM_STATE) and left unmapped there, it is mapped again, once a reparent: it
 * is an embedded window now, which draws and takes keys inside its new parent
 * as GTK's and Qt's do; nobody else will map it.
 */
static void refresh_view()
{
    Display *dpy = g_guard.dpy;
    if (!dpy || !g_view.w || !(g_view.state_stale || g_view.tree_stale))
        return;
    /* cleared first: the round trips below run the converters on the events they read */
    const bool state = g_view.state_stale, tree = g_view.tree_stale;
    g_view.state_stale = g_view.tree_stale = false;
    if (state)
        read_state(dpy);
    if (tree)
        watch_ancestors(dpy);
    XWindowAttributes attr;
    if (!XGetWindowAttributes(dpy, g_view.w, &attr))
        return;
    g_view.viewable = attr.map_state == IsViewable;
    if (attr.map_state == IsUnmapped && g_view.ancestors > 0 && !g_view.managed && !g_view.mapped_again) {
        g_view.mapped_again = true;
        XMapWindow(dpy, g_view.w);
        XFlush(dpy);
    }
}

void glui_x11_events_watch_frames(int glut_window, void (*noted)())
{
    g_frames.noted = noted;
    Display *dpy = g_guard.dpy;
    const Window w = glui_x11_window_of(glut_window);
    XWindowAttributes attr;
    if (!dpy || !w || !XGetWindowAttributes(dpy, w, &attr))
        return;
    XSelectInput(dpy, w, attr.your_event_mask | FocusChangeMask);
    XFlush(dpy);
}

void glui_x11_events_watch(int glut_window, void (*changed)())
{
    const Window w = glui_x11_window_of(glut_window);
    Display *dpy = g_guard.dpy;
    if (!dpy || !w)
        return;
    XWindowAttributes attr;
    if (!XGetWindowAttributes(dpy, w, &attr))
        return;
    keep_size(w, attr.width, attr.height, attr.border_width);
    g_view.w = w;
    g_view.changed = changed;
    const KnownWindow *k = known(w, false);
    g_view.obscured = k && k->obscured; /* from the server's last word since the converters went in */
    XSelectInput(dpy, w, attr.your_event_mask | PropertyChangeMask | VisibilityChangeMask | StructureNotifyMask);
    g_view.state_stale = true;
    g_view.tree_stale = true;
    refresh_view();
}

void glui_x11_events_watch_focus(unsigned long w, void (*moved)())
{
    Display *dpy = g_guard.dpy;
    XWindowAttributes attr;
    if (!dpy || !w || g_focus_watch.count == GLUI_FOCUS_WATCH_MAX || !XGetWindowAttributes(dpy, w, &attr))
        return;
    g_focus_watch.moved = moved;
    g_focus_watch.w[g_focus_watch.count++] = w;
    XSelectInput(dpy, w, attr.your_event_mask | FocusChangeMask);
    XFlush(dpy);
}

void glui_x11_events_forward_keys(unsigned long from, unsigned long to)
{
    g_key_forward.from = to ? from : 0;
    g_key_forward.to = to;
}

long glui_x11_view_selected(Window w, const ForeignSelection *but)
{
    long mask = 0;
    for (int i = 0; i < g_view.ancestors; ++i)
        if (&g_view.ancestor[i] != but && g_view.ancestor[i].w == w)
            mask |= g_view.ancestor[i].mask;
    return mask;
}

Display *glui_x11_events_display() { return g_guard.dpy; }

unsigned long glui_x11_input_time() { return g_input_time; }

bool glui_x11_view_hidden()
{
    if (!g_guard.dpy || !g_view.w)
        return false;
    refresh_view();
    const bool said = g_view.said_hidden && g_view.composited && !g_view.user_acted;
    return !g_view.viewable || g_view.obscured || said;
}
