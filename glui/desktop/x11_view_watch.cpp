/*
 * Whether the viewer's window can be seen, from the server's events the
 * converters see (glui_x11_events.h: glui_x11_events_watch,
 * glui_x11_view_hidden): its map state and its ancestors', full obscuring, the
 * window manager's word on it and the user's acts in it; GLUT's connection.
 */
#include "glui_x11.h"
#include "glui_x11_events.h"
#include "glui_x11_events_parts.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h> /* IconicState */

#include <cstdio>

/* The watched window's ancestors watched */
enum { GLUI_ANCESTORS_MAX = 8 };

/* Atoms the watch reads the window manager's word with, interned as the converters are installed */
struct ViewAtoms {
    Atom wm_state, net_wm_state, net_wm_state_hidden, compositor;
};
static ViewAtoms g_atoms;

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

static bool is_ancestor(Window w)
{
    for (int i = 0; w && i < g_view.ancestors; ++i)
        if (g_view.ancestor[i].w == w)
            return true;
    return false;
}

/* The user's key, click, pointer move or expose in the watched window: a state
 * read from a property no longer hides it. Another client may send these too;
 * it can only wake the program by them. */
void glui_x11_view_note_act(Window w)
{
    if (!g_view.w || w != g_view.w || g_view.user_acted)
        return;
    g_view.user_acted = true;
    if (g_view.said_hidden)
        note_view_change();
}

void glui_x11_view_note_tree(Window about, bool reparented)
{
    const bool watched = g_view.w && about == g_view.w;
    if (!watched && !is_ancestor(about))
        return;
    g_view.tree_stale = true;
    g_view.state_stale = g_view.state_stale || (watched && reparented);
    g_view.mapped_again = g_view.mapped_again && !(watched && reparented);
    note_view_change();
}

void glui_x11_view_note_obscured(Window w, bool obscured)
{
    if (!g_view.w || w != g_view.w)
        return;
    g_view.obscured = obscured;
    note_view_change();
}

void glui_x11_view_note_destroy(Window about)
{
    if (!(g_view.w && about == g_view.w) && !is_ancestor(about))
        return;
    g_view.state_stale = true;
    g_view.tree_stale = true;
    note_view_change();
}

void glui_x11_view_note_property(Window w, Atom property)
{
    if (!g_view.w || w != g_view.w || (property != g_atoms.wm_state && property != g_atoms.net_wm_state))
        return;
    g_view.state_stale = true;
    note_view_change();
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
    const ViewAtoms &a = g_atoms;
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
    Display *dpy = glui_x11_events_display();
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

void glui_x11_view_start(Display *dpy)
{
    g_atoms.wm_state = XInternAtom(dpy, "WM_STATE", False);
    g_atoms.net_wm_state = XInternAtom(dpy, "_NET_WM_STATE", False);
    g_atoms.net_wm_state_hidden = XInternAtom(dpy, "_NET_WM_STATE_HIDDEN", False);
    char name[32];
    std::snprintf(name, sizeof name, "_NET_WM_CM_S%d", DefaultScreen(dpy));
    g_atoms.compositor = XInternAtom(dpy, name, False);
}

void glui_x11_events_watch(int glut_window, void (*changed)())
{
    const Window w = glui_x11_window_of(glut_window);
    Display *dpy = glui_x11_events_display();
    if (!dpy || !w)
        return;
    XWindowAttributes attr;
    if (!XGetWindowAttributes(dpy, w, &attr))
        return;
    const bool obscured = glui_x11_events_know(w, attr);
    g_view.w = w;
    g_view.changed = changed;
    g_view.obscured = obscured; /* from the server's last word since the converters went in */
    XSelectInput(dpy, w, attr.your_event_mask | PropertyChangeMask | VisibilityChangeMask | StructureNotifyMask);
    g_view.state_stale = true;
    g_view.tree_stale = true;
    refresh_view();
}

long glui_x11_view_selected(Window w, const ForeignSelection *but)
{
    long mask = 0;
    for (int i = 0; i < g_view.ancestors; ++i)
        if (&g_view.ancestor[i] != but && g_view.ancestor[i].w == w)
            mask |= g_view.ancestor[i].mask;
    return mask;
}

bool glui_x11_view_hidden()
{
    if (!glui_x11_events_display() || !g_view.w)
        return false;
    refresh_view();
    const bool said = g_view.said_hidden && g_view.composited && !g_view.user_acted;
    return !g_view.viewable || g_view.obscured || said;
}
