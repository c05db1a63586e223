/*
 * GLUT's Xlib connection before freeglut reads it: what other clients send is
 * tamed by the converters, and what they see is handed to the watches beside
 * them (the viewer's visibility, other clients' windows, the presses' user
 * time) and to the focus, frames and key watches kept here (glui_x11_events.h).
 */
#include "glui_wake.h"
#include "glui_x11_events.h"
#include "glui_x11_events_parts.h"
#include "glui_x11.h"
#include "glui_x11_keys.h"

#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xlibint.h> /* xEvent and XESetWireToEvent: Xlib's interface for event converters */

/* Event types whose converters are chained: what may change a window's state, and
 * the user's acts in the watched window */
static const int GLUI_GUARDED_TYPES[] = {MapNotify,     UnmapNotify,    VisibilityNotify, ConfigureNotify,
                                         ClientMessage, PropertyNotify, DestroyNotify,    ReparentNotify,
                                         GravityNotify, CirculateNotify, KeyPress,        ButtonPress,
                                         MotionNotify,  Expose,          KeyRelease,      FocusIn,
                                         FocusOut,      ButtonRelease};
/* Windows remembered */
enum { GLUI_WINDOWS_MAX = 16 };

/* Atoms the converters compare with, interned before they are installed */
struct GuardAtoms {
    Atom protocols, delete_window;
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

/* The server's time of the latest key or button event it sent (not one another
 * client sent: its time is the sender's say), milliseconds; 0 before any.
 * Xlib may have read a few events ahead of the one being handled, so this is
 * that event's time or a later user event's. */
static unsigned long g_input_time;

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
 * move and a frame of the window keeps. From a timer, as note_view_change (x11_view_watch.cpp) says. */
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
            glui_x11_view_note_act(re->xany.window);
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
        glui_x11_view_note_act(re->xany.window);
        return true;
    case MotionNotify:
    case Expose:
        glui_x11_view_note_act(re->xany.window);
        return true;
    default:
        break;
    }
    if (sent)
        return false; /* only the server maps, unmaps, hides, moves or destroys */
    const Window about = subject(re);
    switch (re->type) {
    case MapNotify:
    case UnmapNotify:
    case ReparentNotify:
        glui_x11_view_note_tree(about, re->type == ReparentNotify);
        return re->type != UnmapNotify;
    case VisibilityNotify: {
        const bool obscured = re->xvisibility.state == VisibilityFullyObscured;
        known(re->xvisibility.window, true)->obscured = obscured;
        glui_x11_view_note_obscured(about, obscured);
        return !obscured;
    }
    case DestroyNotify: /* asked about, the window gone ends the program as any lost window does */
        glui_x11_view_note_destroy(about);
        return true;
    case FocusIn:
    case FocusOut:
        note_focus(re->xfocus.window);
        return true;
    case PropertyNotify:
        glui_x11_view_note_property(about, re->xproperty.atom);
        return true;
    default:
        return true;
    }
}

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
 * timer, as note_view_change (x11_view_watch.cpp) says. */
static void note_frames()
{
    if (g_frames.call_queued || !g_frames.noted)
        return;
    g_frames.call_queued = glui_x11_later(on_frames_timer, 0);
}

/* Runs under the display's lock: reads the event, calls nothing of Xlib. */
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
        glui_x11_keys_note(type == KeyPress, re->xkey.keycode, re->xkey.state, re->xkey.time, re->xkey.window,
                           (event->u.u.type & 0x80) != 0);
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
        glui_x11_view_start(dpy);
        glui_x11_user_time_start(dpy);
        for (int type : GLUI_GUARDED_TYPES) {
            g_guard.previous[type] = XESetWireToEvent(dpy, type, on_wire);
            if (!g_guard.previous[type]) /* no converter before: Xlib's own is the default */
                g_guard.previous[type] = _XWireToEvent;
        }
    }
    ask_size(dpy, glXGetCurrentDrawable());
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

bool glui_x11_events_know(Window w, const XWindowAttributes &attr)
{
    keep_size(w, attr.width, attr.height, attr.border_width);
    const KnownWindow *k = known(w, false);
    return k && k->obscured;
}

Display *glui_x11_events_display() { return g_guard.dpy; }

unsigned long glui_x11_input_time() { return g_input_time; }
