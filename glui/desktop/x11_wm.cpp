/*
 * The root's and the window manager's properties, read on whichever Xlib
 * connection is given: GLUT's for the panels (the work area, a window's frame,
 * the start-up's checks), the program's own short one before glutInit for its
 * display check. Every value is another client's: read bounded, checked whole,
 * taken as absent when malformed (glui_x11_wm.h, glui_x11.h).
 */
#include "glui_x11.h"
#include "glui_x11_wm.h"

#include <GL/glx.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

/* Most atoms read from _NET_SUPPORTED */
static const long GLUI_WM_SUPPORTED_MAX = 4096;
/* Most desktops whose _NET_WORKAREA is read */
static const long GLUI_DESKTOPS_MAX = 256;
/* A work area narrower or lower than this part of the screen holds no usable panel */
static const long GLUI_WORK_AREA_MIN_PART = 3;

/* Up to max values of w's format-32 property of the given type, into out; how
 * many, 0 when it is absent or malformed (another client wrote it). */
unsigned long glui_x11_read_longs(Display *dpy, Window w, Atom property, Atom type, long *out, long max)
{
    Atom actual = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    if (XGetWindowProperty(dpy, w, property, 0, max, False, type, &actual, &format, &count, &after, &data) !=
        Success)
        return 0;
    if (actual != type || format != 32 || !data)
        count = 0;
    count = count > static_cast<unsigned long>(max) ? static_cast<unsigned long>(max) : count;
    for (unsigned long i = 0; i < count; ++i)
        out[i] = reinterpret_cast<const long *>(data)[i]; /* format 32 comes as longs */
    if (data)
        XFree(data);
    return count;
}

/* Like glui_x11_read_longs, of a window another client owns, which may be gone or never
 * have been one: then nothing is read, and the program goes on. */
unsigned long glui_x11_read_foreign_longs(Display *dpy, Window w, Atom property, Atom type, long *out, long max)
{
    glui_x11_asking_foreign(true);
    /* a round trip: its error comes now */
    const unsigned long n = glui_x11_read_longs(dpy, w, property, type, out, max);
    glui_x11_asking_foreign(false);
    return n;
}

/* w's ICCCM state: WithdrawnState when it has none or a malformed one. */
long glui_x11_wm_state(Display *dpy, Window w)
{
    const Atom atom = XInternAtom(dpy, "WM_STATE", False);
    long state = WithdrawnState;
    return glui_x11_read_longs(dpy, w, atom, atom, &state, 1) == 1 ? state : WithdrawnState;
}

/* A window manager redirects the root's map requests. */
bool glui_x11_window_manager_runs(Display *dpy)
{
    XWindowAttributes a;
    return XGetWindowAttributes(dpy, DefaultRootWindow(dpy), &a) && (a.all_event_masks & SubstructureRedirectMask);
}

/* The window manager speaks EWMH: the root names its check window, which names
 * itself (a stale property from one that has gone does not, nor a window
 * another client reuses the number of). */
bool glui_x11_ewmh_window_manager(Display *dpy)
{
    const Atom check = XInternAtom(dpy, "_NET_SUPPORTING_WM_CHECK", False);
    long wm = 0, self = 0;
    if (glui_x11_read_longs(dpy, DefaultRootWindow(dpy), check, XA_WINDOW, &wm, 1) != 1 || wm == 0)
        return false;
    return glui_x11_read_foreign_longs(dpy, static_cast<Window>(wm), check, XA_WINDOW, &self, 1) == 1 && self == wm;
}

/* Whether the window manager lists atom in _NET_SUPPORTED. */
bool glui_x11_wm_supports(Display *dpy, Atom atom)
{
    static long atoms[GLUI_WM_SUPPORTED_MAX];
    const unsigned long n = glui_x11_read_longs(dpy, DefaultRootWindow(dpy),
                                                XInternAtom(dpy, "_NET_SUPPORTED", False), XA_ATOM, atoms,
                                                GLUI_WM_SUPPORTED_MAX);
    for (unsigned long i = 0; i < n; ++i)
        if (static_cast<Atom>(atoms[i]) == atom)
            return true;
    return false;
}

bool glui_x11_wm_does_full_screen(Display *dpy)
{
    return glui_x11_ewmh_window_manager(dpy) &&
           glui_x11_wm_supports(dpy, XInternAtom(dpy, "_NET_WM_STATE", False)) &&
           glui_x11_wm_supports(dpy, XInternAtom(dpy, "_NET_WM_STATE_FULLSCREEN", False));
}

void glui_x11_work_area(int area[4])
{
    Display *dpy = glXGetCurrentDisplay();
    area[0] = area[1] = 0;
    area[2] = area[3] = 0;
    if (!dpy)
        return;
    const int screen = DefaultScreen(dpy);
    const long screen_w = DisplayWidth(dpy, screen), screen_h = DisplayHeight(dpy, screen);
    area[2] = static_cast<int>(screen_w);
    area[3] = static_cast<int>(screen_h);
    const Window root = RootWindow(dpy, screen);
    long desktop = 0;
    if (glui_x11_read_longs(dpy, root, XInternAtom(dpy, "_NET_CURRENT_DESKTOP", False), XA_CARDINAL, &desktop,
                            1) != 1 ||
        desktop < 0 || desktop >= GLUI_DESKTOPS_MAX)
        desktop = 0;
    static long areas[4 * GLUI_DESKTOPS_MAX];
    const unsigned long n = glui_x11_read_longs(dpy, root, XInternAtom(dpy, "_NET_WORKAREA", False), XA_CARDINAL,
                                                areas, 4 * (desktop + 1));
    if (n != static_cast<unsigned long>(4 * (desktop + 1)))
        return;
    /* CARDINALs of another client, a hint only: an area reaching off the screen
     * or too small for the controls (a broken dock's) leaves the whole screen */
    const long *a = areas + 4 * desktop;
    if (a[0] < 0 || a[1] < 0 || a[2] < screen_w / GLUI_WORK_AREA_MIN_PART ||
        a[3] < screen_h / GLUI_WORK_AREA_MIN_PART || a[2] > screen_w - a[0] || a[3] > screen_h - a[1])
        return;
    area[0] = static_cast<int>(a[0]);
    area[1] = static_cast<int>(a[1]);
    area[2] = static_cast<int>(a[2]);
    area[3] = static_cast<int>(a[3]);
}

/* Frames a window manager may nest around a window, walked up at most */
static const int GLUI_FRAME_DEPTH_MAX = 8;

/* The frame as the window's parents show it, left, right, top, bottom: an ICCCM
 * window manager reparents the window into its frame, a child of the root. The
 * frame is the manager's: it may be destroyed meanwhile. False where the window
 * is the root's own child (no frame, or not yet) or the frame cannot be read. */
static bool frame_from_parent(Display *dpy, Window w, long e[4])
{
    glui_x11_asking_foreign(true);
    bool found = false;
    Window frame = w, root = 0, parent = 0, *kids = nullptr;
    unsigned int n = 0;
    for (int depth = 0; depth < GLUI_FRAME_DEPTH_MAX; ++depth) {
        if (!XQueryTree(dpy, frame, &root, &parent, &kids, &n))
            break;
        if (kids)
            XFree(kids);
        kids = nullptr;
        if (!parent || parent == root) {
            found = frame != w;
            break;
        }
        frame = parent;
    }
    Window child = 0, r = 0;
    int x = 0, y = 0, fx = 0, fy = 0, wx = 0, wy = 0;
    unsigned int fw = 0, fh = 0, fb = 0, ww = 0, wh = 0, wb = 0, depth = 0;
    found = found && XGetGeometry(dpy, frame, &r, &fx, &fy, &fw, &fh, &fb, &depth) &&
            XGetGeometry(dpy, w, &r, &wx, &wy, &ww, &wh, &wb, &depth) &&
            XTranslateCoordinates(dpy, w, frame, 0, 0, &x, &y, &child);
    glui_x11_asking_foreign(false);
    if (!found)
        return false;
    /* the room around the window's inside, the frame's own border included */
    e[0] = static_cast<long>(x) + fb;
    e[1] = static_cast<long>(fw) - x - static_cast<long>(ww) + fb;
    e[2] = static_cast<long>(y) + fb;
    e[3] = static_cast<long>(fh) - y - static_cast<long>(wh) + fb;
    return true;
}

void glui_x11_frame_extents(int extents[4])
{
    Display *dpy = glXGetCurrentDisplay();
    const Window w = glXGetCurrentDrawable();
    long e[4] = {0, 0, 0, 0};
    extents[0] = extents[1] = extents[2] = extents[3] = 0;
    if (!dpy || !w)
        return;
    if (glui_x11_read_longs(dpy, w, XInternAtom(dpy, "_NET_FRAME_EXTENTS", False), XA_CARDINAL, e, 4) != 4 &&
        !frame_from_parent(dpy, w, e))
        return;
    /* another client's numbers: a frame wider than a screen is not one */
    const int screen = DefaultScreen(dpy);
    const long most = DisplayWidth(dpy, screen) < DisplayHeight(dpy, screen) ? DisplayWidth(dpy, screen)
                                                                              : DisplayHeight(dpy, screen);
    for (int i = 0; i < 4; ++i)
        if (e[i] < 0 || e[i] > most / 4)
            return;
    for (int i = 0; i < 4; ++i)
        extents[i] = static_cast<int>(e[i]);
}

bool glui_x11_root_has_property(const char *name)
{
    Display *dpy = glXGetCurrentDisplay();
    if (!dpy)
        return false;
    const Atom atom = XInternAtom(dpy, name, True); /* no atom: nobody ever set it */
    if (atom == None)
        return false;
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char *data = nullptr;
    /* length 0: whether it exists, whatever another client put there */
    const int status = XGetWindowProperty(dpy, DefaultRootWindow(dpy), atom, 0, 0, False, AnyPropertyType,
                                          &type, &format, &items, &after, &data);
    if (data)
        XFree(data);
    return status == Success && type != None;
}
