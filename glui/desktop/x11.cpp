/*
 * The window layer's Xlib and GLX side: window class, the display's DPI, a
 * panel's start-up focus (what it sees and asks) and staying on the screen,
 * Shift+Tab, where the keyboard focus is, the rect copy to the screen and the
 * display's name (glui_x11.h). The ending is x11_ending.cpp's, the window
 * manager's properties x11_wm.cpp's.
 */
#include "glui_clock.h"
#include "glui_dpi.h"
#include "glui_start_focus.h"
#include "glui_x11.h"
#include "glui_x11_wm.h"

#include <GL/freeglut.h>
#include <GL/glx.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

/* The window class every window gets */
struct WindowClass {
    std::string instance, name;
};
static WindowClass g_class;

void glui_x11_set_class(const char *instance, const char *class_name)
{
    g_class.instance = instance;
    g_class.name = class_name;
    glui_x11_name_current_window();
}

void glui_x11_name_current_window()
{
    Display *dpy = glXGetCurrentDisplay();
    const GLXDrawable w = glXGetCurrentDrawable();
    if (g_class.name.empty() || !dpy || !w)
        return;
    XClassHint hint;
    hint.res_name = const_cast<char *>(g_class.instance.c_str());
    hint.res_class = const_cast<char *>(g_class.name.c_str());
    XSetClassHint(dpy, w, &hint);
    XFlush(dpy);
}

void glui_x11_bound_current_window(int most_w, int most_h)
{
    Display *dpy = glXGetCurrentDisplay();
    const GLXDrawable w = glXGetCurrentDrawable();
    if (!dpy || !w || most_w <= 0 || most_h <= 0)
        return;
    XSizeHints hints = {};
    long given = 0;
    if (!XGetWMNormalHints(dpy, w, &hints, &given))
        hints.flags = 0;
    hints.flags |= PMaxSize;
    hints.max_width = most_w;
    hints.max_height = most_h;
    XSetWMNormalHints(dpy, w, &hints);
    XFlush(dpy);
}

/* The X window of a GLUT window: its GLX drawable while it is current. */
static Window x_window_of(int glut_window)
{
    const int previous = glutGetWindow();
    if (previous != glut_window)
        glutSetWindow(glut_window);
    const Window w = glXGetCurrentDrawable();
    if (previous > 0 && previous != glut_window)
        glutSetWindow(previous);
    return w;
}

unsigned long glui_x11_window_of(int glut_window) { return x_window_of(glut_window); }

float glui_x11_dpi_scale()
{
    Display *dpy = glXGetCurrentDisplay();
    return dpy ? glui_scale_for_resources(XResourceManagerString(dpy)) : 1.0f;
}

/* ---- the panel appearing without the focus, and on the screen ---- */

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
    const int previous = glutGetWindow();
    StartWindows w;
    w.keeper = keeper > 0 ? x_window_of(keeper) : 0;
    w.panel = x_window_of(panel); /* leaves it current: its connection */
    w.dpy = glXGetCurrentDisplay();
    if (previous > 0 && previous != panel)
        glutSetWindow(previous);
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

void glui_x11_raise()
{
    Display *dpy = glXGetCurrentDisplay();
    const Window w = glXGetCurrentDrawable();
    if (!dpy || !w)
        return;
    XRaiseWindow(dpy, w);
    XFlush(dpy);
}

void glui_x11_bind_left_tab()
{
    Display *dpy = glXGetCurrentDisplay();
    if (!dpy)
        return;
    /* A binding without modifiers: XKB consumes the Shift that turns Tab into
     * ISO_Left_Tab, so it matches Shift+Tab. A binding that lists a modifier is
     * recomputed by Xlib on every keymap change while it holds the display's
     * lock, where it loads the new map through the same lock and deadlocks. */
    XRebindKeysym(dpy, XK_ISO_Left_Tab, nullptr, 0, reinterpret_cast<const unsigned char *>("\t"), 1);
}

/* Walks from w up to the child of the root holding it (its frame under a
 * reparenting window manager, which may destroy it meanwhile: the walk ends
 * there). True if target is on the way; top gets that child, 0 if the walk broke. */
static bool walk_up(Display *dpy, Window w, Window target, Window *top)
{
    bool met = false;
    Window root = 0, parent = 0, *kids = nullptr;
    unsigned int n = 0;
    glui_x11_asking_foreign(true);
    *top = 0;
    while (w) {
        met = met || w == target;
        if (!XQueryTree(dpy, w, &root, &parent, &kids, &n))
            break;
        if (kids)
            XFree(kids);
        kids = nullptr;
        if (!parent || parent == root) {
            *top = w;
            break;
        }
        w = parent;
    }
    glui_x11_asking_foreign(false);
    return met;
}

int glui_x11_input_focus(int glut_window)
{
    const Window panel = x_window_of(glut_window); /* leaves a GLUT window current: its connection */
    Display *dpy = glXGetCurrentDisplay();
    if (!dpy || !panel)
        return GLUI_INPUT_FOCUS_HERE;
    Window focus = 0, top = 0;
    int revert = 0;
    XGetInputFocus(dpy, &focus, &revert);
    if (focus != PointerRoot && focus != 0)
        return walk_up(dpy, panel, focus, &top) ? GLUI_INPUT_FOCUS_HERE : GLUI_INPUT_FOCUS_ELSEWHERE;
    /* keys go to the top level under the pointer */
    Window root = 0, child = 0;
    int rx = 0, ry = 0, wx = 0, wy = 0;
    unsigned int mask = 0;
    walk_up(dpy, panel, 0, &top);
    const bool under = XQueryPointer(dpy, DefaultRootWindow(dpy), &root, &child, &rx, &ry, &wx, &wy, &mask) && top &&
                       child == top;
    return under ? GLUI_INPUT_FOCUS_HERE : GLUI_INPUT_FOCUS_POINTER;
}

/* ---- the GLX side of drawing ---- */

/* Copies part of the back buffer to the front and keeps the back buffer as it is */
typedef void (*CopySubBufferFn)(Display *dpy, GLXDrawable drawable, int x, int y, int w, int h);

/* GLX_MESA_copy_sub_buffer's entry point, once found (every panel is on one display) */
struct RectCopy {
    CopySubBufferFn fn;
};
static RectCopy g_rect_copy;

bool glui_x11_find_copy_rect()
{
    Display *dpy = glXGetCurrentDisplay();
    if (!dpy)
        return false;
    const char *ext = glXQueryExtensionsString(dpy, DefaultScreen(dpy));
    if (!ext || !std::strstr(ext, "GLX_MESA_copy_sub_buffer"))
        return false;
    g_rect_copy.fn = reinterpret_cast<CopySubBufferFn>(
        glXGetProcAddressARB(reinterpret_cast<const GLubyte *>("glXCopySubBufferMESA")));
    return g_rect_copy.fn != nullptr;
}

void glui_x11_copy_rect(int x, int y, int w, int h)
{
    if (g_rect_copy.fn)
        g_rect_copy.fn(glXGetCurrentDisplay(), glXGetCurrentDrawable(), x, y, w, h);
}

unsigned long glui_x11_current_window() { return glXGetCurrentDrawable(); }

const char *glui_x11_display_name()
{
    Display *dpy = glXGetCurrentDisplay();
    return dpy ? DisplayString(dpy) : nullptr;
}

/* ---- what the accessibility layer asks of X ---- */

std::string glui_x11_window_title(int glut_window)
{
    Display *dpy = glXGetCurrentDisplay();
    const Window w = glut_window > 0 ? x_window_of(glut_window) : 0;
    char *name = nullptr;
    if (!dpy || !w || !XFetchName(dpy, w, &name) || !name)
        return std::string();
    std::string title(name);
    XFree(name);
    return title;
}

bool glui_x11_events_queued()
{
    Display *dpy = glXGetCurrentDisplay();
    return dpy && XEventsQueued(dpy, QueuedAfterReading) > 0;
}
