/*
 * A panel's start-up focus, its X side on GLUT's Xlib connection: what the
 * server shows of the panel and the keeper (map state, WM_STATE, the input
 * focus), whether the server is Xwayland, and the requests each step of the
 * machine asks for (start_focus.cpp, glui_start_focus.h), made by table.
 */
#include "glui_clock.h"
#include "glui_start_focus.h"
#include "glui_x11.h"
#include "glui_x11_wm.h"

#include <GL/glx.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>

#include <cstring>

static int map_state(Display *dpy, Window w)
{
    XWindowAttributes a;
    return XGetWindowAttributes(dpy, w, &a) ? a.map_state : -1;
}

/* w as the start-up sees it (GLUI_START_WIN_*). */
static int start_window_state(Display *dpy, Window w)
{
    const int map = map_state(dpy, w);
    const long state = glui_x11_wm_state(dpy, w);
    if (state == NormalState || state == IconicState)
        return map == IsViewable ? GLUI_START_WIN_SHOWN : GLUI_START_WIN_MANAGED;
    /* ICCCM 4.1.4: withdrawn once the window manager has unmapped it and dropped its state */
    return map == IsUnmapped && state == WithdrawnState ? GLUI_START_WIN_WITHDRAWN : GLUI_START_WIN_OTHER;
}

/* The two windows of a start-up step */
struct StartWindows {
    Display *dpy;
    Window panel, keeper;
};

static void withdraw_panel(const StartWindows &w) { XWithdrawWindow(w.dpy, w.panel, DefaultScreen(w.dpy)); }
static void map_panel(const StartWindows &w) { XMapWindow(w.dpy, w.panel); }
static void withdraw_keeper(const StartWindows &w) { XWithdrawWindow(w.dpy, w.keeper, DefaultScreen(w.dpy)); }
/*
 * The keeper, withdrawn, back to the place it asked for at its first map
 * (WM_NORMAL_HINTS), so that mapped again it opens where it opened. Back on
 * the root (ICCCM 4.1.4), a window manager may have left it where its frame
 * put it: it is moved. A window manager that keeps it in its frame (weston)
 * frames it again at the place the last ConfigureNotify on it said, which is
 * the frame's own outer corner, a shadow's width up and left; it is told the
 * asked place instead, as a window manager tells a client (ICCCM 4.1.5).
 */
static void place_keeper(const StartWindows &w)
{
    XSizeHints *hints = XAllocSizeHints();
    long supplied = 0;
    XWindowAttributes a;
    Window root = 0, parent = 0, *kids = nullptr;
    unsigned int n = 0;
    const bool placed = hints && XGetWMNormalHints(w.dpy, w.keeper, hints, &supplied) &&
                        (hints->flags & (USPosition | PPosition)) && XGetWindowAttributes(w.dpy, w.keeper, &a) &&
                        XQueryTree(w.dpy, w.keeper, &root, &parent, &kids, &n);
    if (kids)
        XFree(kids);
    if (placed && parent == root) {
        XMoveWindow(w.dpy, w.keeper, hints->x, hints->y);
    } else if (placed && parent) {
        XEvent e = {};
        e.xconfigure.type = ConfigureNotify;
        e.xconfigure.event = parent;
        e.xconfigure.window = w.keeper;
        e.xconfigure.x = hints->x;
        e.xconfigure.y = hints->y;
        e.xconfigure.width = a.width;
        e.xconfigure.height = a.height;
        e.xconfigure.border_width = a.border_width;
        glui_x11_asking_foreign(true); /* the frame is the window manager's: it may be gone */
        XSendEvent(w.dpy, parent, False, SubstructureNotifyMask, &e);
        XSync(w.dpy, False);
        glui_x11_asking_foreign(false);
    }
    if (hints)
        XFree(hints);
}

static void map_keeper(const StartWindows &w)
{
    place_keeper(w);
    XMapWindow(w.dpy, w.keeper);
}

/* The focus to the keeper: an EWMH activation request, or set directly. */
static void hand_back(const StartWindows &w)
{
    const Atom active = XInternAtom(w.dpy, "_NET_ACTIVE_WINDOW", False);
    if (glui_x11_wm_supports(w.dpy, active)) {
        XEvent e = {};
        e.xclient.type = ClientMessage;
        e.xclient.window = w.keeper;
        e.xclient.message_type = active;
        e.xclient.format = 32;
        e.xclient.data.l[0] = 1; /* source: an application */
        e.xclient.data.l[1] = CurrentTime;
        e.xclient.data.l[2] = static_cast<long>(w.panel); /* our window that is active now */
        if (XSendEvent(w.dpy, DefaultRootWindow(w.dpy), False, SubstructureRedirectMask | SubstructureNotifyMask,
                       &e))
            return;
    }
    XSetInputFocus(w.dpy, w.keeper, RevertToParent, CurrentTime);
}

/* Activating or mapping the keeper may raise it over the panel, which was mapped on top */
static void stack_keeper_below(const StartWindows &w)
{
    /* ICCCM 4.1.5: a reparented window's sibling is the window manager's to
     * find, so the request goes through it when the plain one cannot */
    XWindowChanges to;
    to.sibling = w.panel;
    to.stack_mode = Below;
    XReconfigureWMWindow(w.dpy, w.keeper, DefaultScreen(w.dpy), CWSibling | CWStackMode, &to);
}

/* Each request a start-up step may ask for, in GLUI_START_DO_* order */
struct StartRequest {
    int action;
    void (*make)(const StartWindows &w);
};
static const StartRequest GLUI_START_REQUESTS[] = {
    {GLUI_START_DO_WITHDRAW_PANEL, withdraw_panel}, {GLUI_START_DO_MAP_PANEL, map_panel},
    {GLUI_START_DO_HAND_BACK, hand_back},           {GLUI_START_DO_STACK_KEEPER_BELOW, stack_keeper_below},
    {GLUI_START_DO_WITHDRAW_KEEPER, withdraw_keeper}, {GLUI_START_DO_MAP_KEEPER, map_keeper}};

/* Most outputs looked at for Xwayland's names */
static const int GLUI_OUTPUTS_MAX = 16;

/* The server is Xwayland: it has an extension of that name from version 23.1 on,
 * and names its outputs XWAYLAND0, XWAYLAND1... before. */
static bool xwayland_server(Display *dpy)
{
    int opcode = 0, event = 0, error = 0;
    if (XQueryExtension(dpy, "XWAYLAND", &opcode, &event, &error))
        return true;
    if (!XRRQueryExtension(dpy, &event, &error))
        return false;
    XRRScreenResources *res = XRRGetScreenResourcesCurrent(dpy, DefaultRootWindow(dpy));
    bool named = false;
    for (int i = 0; res && i < res->noutput && i < GLUI_OUTPUTS_MAX && !named; ++i) {
        XRROutputInfo *o = XRRGetOutputInfo(dpy, res, res->outputs[i]);
        named = o && o->name && std::strncmp(o->name, "XWAYLAND", std::strlen("XWAYLAND")) == 0;
        if (o)
            XRRFreeOutputInfo(o);
    }
    if (res)
        XRRFreeScreenResources(res);
    return named;
}

void glui_x11_start_focus_begin(GLUI_StartFocus *s, bool has_keeper)
{
    Display *dpy = glXGetCurrentDisplay();
    const Window w = glXGetCurrentDrawable();
    if (!dpy || !w) {
        glui_start_focus_begin(s, glui_seconds(), false, false, false);
        return;
    }
    const long zero = 0; /* format 32 properties are longs to Xlib */
    XChangeProperty(dpy, w, XInternAtom(dpy, "_NET_WM_USER_TIME", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(&zero), 1);
    XFlush(dpy);
    /* without a window manager nobody decides about focus (keys follow the pointer),
     * and one that reads no _NET_WM_USER_TIME gains nothing from the withdrawal */
    glui_start_focus_begin(s, glui_seconds(), glui_x11_window_manager_runs(dpy) && glui_x11_ewmh_window_manager(dpy),
                           has_keeper, xwayland_server(dpy));
}

int glui_x11_start_focus_step(GLUI_StartFocus *s, int panel, int keeper, bool touched, bool lost, bool drawn)
{
    StartWindows w;
    w.keeper = keeper > 0 ? glui_x11_window_of(keeper) : 0;
    w.panel = glui_x11_window_of(panel);
    w.dpy = glXGetCurrentDisplay(); /* every GLUT window's connection */
    GLUI_StartSeen seen;
    seen.now = glui_seconds();
    seen.touched = touched;
    seen.lost = lost;
    seen.drawn = drawn;
    seen.panel = seen.keeper = GLUI_START_WIN_OTHER;
    seen.focus = GLUI_START_FOCUS_ELSEWHERE;
    if (w.dpy && w.panel && !lost) {
        seen.panel = start_window_state(w.dpy, w.panel);
        if (w.keeper)
            seen.keeper = start_window_state(w.dpy, w.keeper);
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(w.dpy, &focus, &revert);
        seen.focus = focus == w.panel ? GLUI_START_FOCUS_PANEL
                     : w.keeper && focus == w.keeper ? GLUI_START_FOCUS_KEEPER
                                                     : GLUI_START_FOCUS_ELSEWHERE;
    } else {
        seen.lost = true; /* nothing left to watch */
    }
    const GLUI_StartStep step = glui_start_focus_step(s, &seen);
    if (step.actions && w.dpy) {
        for (const StartRequest &r : GLUI_START_REQUESTS)
            if ((step.actions & r.action) && (w.keeper || r.action < GLUI_START_DO_HAND_BACK))
                r.make(w);
        XFlush(w.dpy);
    }
    return step.wait_ms;
}
