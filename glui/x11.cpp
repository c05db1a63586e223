/*
 * The window layer's Xlib side: window class, rest while the main graphics
 * window cannot be seen, the display's DPI, the panel appearing without the
 * focus, Shift+Tab, and where the keyboard focus is (glui_x11.h).
 */
#include "glui_window.h"
#include "glui_x11.h"

#include <GL/freeglut.h>
#include <GL/glx.h>
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <X11/Xresource.h>
#include <X11/Xutil.h>
#include <sys/select.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <string>

/* Rest pacing, seconds: how long one wait for an X event may last while the main
 * window is hidden (timers and the panel's live values wait at most this), and how
 * often a shown main window is asked whether it still is */
static const double GLUI_REST_WAIT_S = 0.05;
static const double GLUI_REST_CHECK_S = 0.1;

/* DPI: the reference the toolkit's sizes are drawn for, and the scale's bounds */
static const double GLUI_DPI_REFERENCE = 96.0;
static const float GLUI_SCALE_MIN = 0.5f, GLUI_SCALE_MAX = 4.0f;

/* The window class every window gets, and what the rest knows of the main window */
static std::string g_class_instance, g_class_name;
static int g_rest_window = 0;     /* GLUT id whose X window is below */
static Window g_rest_xwindow = 0;
static bool g_rest_viewable = true;
static double g_rest_checked = 0; /* monotonic seconds of the last ask */

double glui_seconds()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void glui_window_set_class(const char *instance, const char *class_name)
{
    g_class_instance = instance;
    g_class_name = class_name;
    glui_x11_name_current_window();
}

void glui_x11_name_current_window()
{
    Display *dpy = glXGetCurrentDisplay();
    const GLXDrawable w = glXGetCurrentDrawable();
    if (g_class_name.empty() || !dpy || !w)
        return;
    XClassHint hint;
    hint.res_name = const_cast<char *>(g_class_instance.c_str());
    hint.res_class = const_cast<char *>(g_class_name.c_str());
    XSetClassHint(dpy, w, &hint);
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

static bool viewable(Display *dpy, Window w)
{
    XWindowAttributes a;
    return !XGetWindowAttributes(dpy, w, &a) || a.map_state == IsViewable;
}

/* Until an event is queued or the bound passes. */
static void wait_event(Display *dpy, double seconds)
{
    if (XPending(dpy) > 0) /* flushes our requests, queues what has arrived */
        return;
    const int fd = ConnectionNumber(dpy);
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(fd, &readable);
    timeval t;
    t.tv_sec = 0;
    t.tv_usec = static_cast<long>(seconds * 1e6);
    select(fd + 1, &readable, nullptr, nullptr, &t);
}

void glui_x11_rest_while_hidden(int main_window)
{
    Display *dpy = glXGetCurrentDisplay();
    if (main_window <= 0 || !dpy)
        return;
    if (g_rest_window != main_window) {
        g_rest_window = main_window;
        g_rest_xwindow = x_window_of(main_window);
        g_rest_checked = 0;
    }
    if (!g_rest_xwindow)
        return;
    const double now = glui_seconds();
    if (g_rest_viewable && now - g_rest_checked < GLUI_REST_CHECK_S)
        return;
    g_rest_checked = now;
    g_rest_viewable = viewable(dpy, g_rest_xwindow);
    if (!g_rest_viewable)
        wait_event(dpy, GLUI_REST_WAIT_S);
}

float glui_scale_for_resources(const char *resources)
{
    if (!resources)
        return 1.0f;
    XrmInitialize();
    XrmDatabase db = XrmGetStringDatabase(resources);
    if (!db)
        return 1.0f;
    char *type = nullptr;
    XrmValue value;
    float scale = 1.0f;
    if (XrmGetResource(db, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr) {
        char *end = nullptr;
        const double dpi = std::strtod(value.addr, &end);
        if (end != value.addr && std::isfinite(dpi) && dpi > 0.0) {
            scale = static_cast<float>(std::round(dpi / GLUI_DPI_REFERENCE * 4.0) / 4.0);
            scale = scale < GLUI_SCALE_MIN ? GLUI_SCALE_MIN : scale > GLUI_SCALE_MAX ? GLUI_SCALE_MAX : scale;
        }
    }
    XrmDestroyDatabase(db);
    return scale;
}

float glui_x11_dpi_scale()
{
    Display *dpy = glXGetCurrentDisplay();
    return dpy ? glui_scale_for_resources(XResourceManagerString(dpy)) : 1.0f;
}

/* GLUT maps a window as it creates it, before the hint can be set, so the window
 * is withdrawn and mapped again: the window manager then sees it from the start. */
void glui_x11_appear_unfocused()
{
    Display *dpy = glXGetCurrentDisplay();
    const Window w = glXGetCurrentDrawable();
    if (!dpy || !w)
        return;
    const long zero = 0; /* format 32 properties are longs to Xlib */
    XChangeProperty(dpy, w, XInternAtom(dpy, "_NET_WM_USER_TIME", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(&zero), 1);
    XWithdrawWindow(dpy, w, DefaultScreen(dpy));
    XMapWindow(dpy, w);
    XFlush(dpy);
}

void glui_x11_bind_left_tab()
{
    Display *dpy = glXGetCurrentDisplay();
    if (!dpy)
        return;
    static const KeySym shift[] = {XK_Shift_L};
    /* loads the keyboard map first: XRebindKeysym would load it while it holds
     * the display's lock, and deadlock on a connection with threads enabled */
    XkbKeysymToModifiers(dpy, XK_Shift_L);
    XRebindKeysym(dpy, XK_ISO_Left_Tab, const_cast<KeySym *>(shift), 1,
                  reinterpret_cast<const unsigned char *>("\t"), 1);
    XRebindKeysym(dpy, XK_ISO_Left_Tab, nullptr, 0, reinterpret_cast<const unsigned char *>("\t"), 1);
}

int glui_x11_focus(int glut_window)
{
    const Window panel = x_window_of(glut_window); /* leaves a GLUT window current: its connection */
    Display *dpy = glXGetCurrentDisplay();
    if (!dpy || !panel)
        return GLUI_FOCUS_HERE;
    Window focus = 0, root = 0, parent = 0, *kids = nullptr;
    int revert = 0;
    XGetInputFocus(dpy, &focus, &revert);
    if (focus == PointerRoot || focus == 0)
        return GLUI_FOCUS_POINTER;
    /* the window itself, or the frame a window manager put around it */
    for (Window w = panel; w && w != root;) {
        if (w == focus)
            return GLUI_FOCUS_HERE;
        unsigned int n = 0;
        if (!XQueryTree(dpy, w, &root, &parent, &kids, &n))
            break;
        if (kids)
            XFree(kids);
        w = parent;
    }
    return GLUI_FOCUS_ELSEWHERE;
}
