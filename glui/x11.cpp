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
#include <X11/Xutil.h>
#include <sys/select.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

/* Xrm's precedence for a resource specification that matches Xft.dpi (class
 * Xft.Dpi), 0 when it does not match. Level by level, Xrm prefers a component
 * given over one skipped by "*", a name over a class over "?", and a tight
 * binding over a loose one; the rank orders specifications the same way. */
static int xft_dpi_rank(const char *spec, size_t n)
{
    const char *part[3];
    size_t len[3];
    bool loose[3];
    int parts = 0;
    size_t i = 0;
    while (i < n) {
        bool star = false;
        for (; i < n && (spec[i] == '.' || spec[i] == '*'); ++i)
            star = star || spec[i] == '*';
        const size_t from = i;
        while (i < n && spec[i] != '.' && spec[i] != '*')
            ++i;
        if (i == from)
            break; /* a trailing binding names nothing */
        if (parts == 2)
            return 0; /* more levels than Xft.dpi has */
        part[parts] = spec + from;
        len[parts] = i - from;
        loose[parts] = star;
        ++parts;
    }
    if (i < n || parts == 0)
        return 0;
    const auto is = [](const char *p, size_t l, const char *word) {
        return l == std::strlen(word) && std::memcmp(p, word, l) == 0;
    };
    const int last = parts - 1;
    const int dpi = is(part[last], len[last], "dpi") ? 2 : is(part[last], len[last], "Dpi") ? 1 : 0;
    if (!dpi)
        return 0;
    int xft = 0, xft_tight = 0; /* the first level skipped: only through a loose binding */
    if (parts == 2) {
        xft = is(part[0], len[0], "Xft") ? 2 : is(part[0], len[0], "?") ? 1 : 0;
        if (!xft)
            return 0;
        xft_tight = !loose[0];
    } else if (!loose[0]) {
        return 0;
    }
    return 1 + ((xft * 2 + xft_tight) * 3 + dpi) * 2 + !loose[last];
}

/*
 * Xft.dpi from RESOURCE_MANAGER text as XrmGetResource would find it, read in
 * place instead of building a database of every resource: lines of
 * "specification: value", "!" comments and "#" directives skipped, blanks
 * around the specification and before the value dropped; of the lines that
 * match, the highest rank wins, and the last of equal rank (Xrm's later entry
 * replaces an earlier one). Escapes and backslash-newline continuations in a
 * value are not decoded: a value split that way reads as its first piece.
 * The value's start, or null.
 */
static const char *xft_dpi_value(const char *text)
{
    const char *best = nullptr;
    int best_rank = 0;
    for (const char *line = text; *line;) {
        const char *end = std::strchr(line, '\n');
        if (!end)
            end = line + std::strlen(line);
        const char *p = line;
        while (p < end && (*p == ' ' || *p == '\t'))
            ++p;
        const char *colon = static_cast<const char *>(std::memchr(p, ':', static_cast<size_t>(end - p)));
        if (colon && *p != '!' && *p != '#') {
            const char *spec_end = colon;
            while (spec_end > p && (spec_end[-1] == ' ' || spec_end[-1] == '\t'))
                --spec_end;
            const int rank = xft_dpi_rank(p, static_cast<size_t>(spec_end - p));
            if (rank > 0 && rank >= best_rank) {
                best_rank = rank;
                best = colon + 1;
                while (best < end && (*best == ' ' || *best == '\t'))
                    ++best;
            }
        }
        line = *end ? end + 1 : end;
    }
    return best;
}

float glui_scale_for_resources(const char *resources)
{
    const char *value = resources ? xft_dpi_value(resources) : nullptr;
    /* an empty value: strtod would skip the newline into the next line */
    if (!value || *value == '\n' || *value == '\0')
        return 1.0f;
    char *end = nullptr;
    const double dpi = std::strtod(value, &end);
    if (end == value || !std::isfinite(dpi) || dpi <= 0.0)
        return 1.0f;
    const float scale = static_cast<float>(std::round(dpi / GLUI_DPI_REFERENCE * 4.0) / 4.0);
    return scale < GLUI_SCALE_MIN ? GLUI_SCALE_MIN : scale > GLUI_SCALE_MAX ? GLUI_SCALE_MAX : scale;
}

float glui_x11_dpi_scale()
{
    Display *dpy = glXGetCurrentDisplay();
    return dpy ? glui_scale_for_resources(XResourceManagerString(dpy)) : 1.0f;
}

/* ---- how the program ends when its windows or its display go ---- */

/* Whether exit() has begun (the user's quit, or GLUT's on a closed window) */
static bool g_exiting = false;

static void note_exiting() { g_exiting = true; }

/*
 * An X error on the windows' connection: one of our windows was destroyed by
 * another client (nothing else a running program asks can fail). During an
 * exit it is GLUT destroying that window again, and the exit goes on with its
 * own status. Otherwise one line and _exit(1): Xlib's default handler calls
 * exit from inside Xlib, and GLUT's exit handler then waits for the display's
 * lock at times, for ever.
 */
static int on_x_error(Display *dpy, XErrorEvent *e)
{
    if (g_exiting)
        return 0;
    char what[128], request[16], name[128];
    XGetErrorText(dpy, e->error_code, what, sizeof what);
    std::snprintf(request, sizeof request, "%d", e->request_code);
    XGetErrorDatabaseText(dpy, "XRequest", request, request, name, sizeof name);
    std::fprintf(stderr, "%s: X error %s in %s; ending\n", program_invocation_short_name, what, name);
    _exit(1);
}

/* The display closed or the connection broke: nothing left to draw on. */
static int on_x_io_error(Display *)
{
    if (!g_exiting)
        std::fprintf(stderr, "%s: the X display is gone; ending\n", program_invocation_short_name);
    _exit(g_exiting ? 0 : 1);
}

void glui_x11_guard_ending()
{
    static bool guarded = false;
    if (guarded)
        return;
    guarded = true;
    atexit(note_exiting); /* after glutInit's own handler: runs before it */
    XSetErrorHandler(on_x_error);
    XSetIOErrorHandler(on_x_io_error);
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

bool glui_x11_focus_elsewhere(int glut_window)
{
    const Window panel = x_window_of(glut_window); /* leaves a GLUT window current: its connection */
    Display *dpy = glXGetCurrentDisplay();
    if (!dpy || !panel)
        return false;
    Window focus = 0, root = 0, parent = 0, *kids = nullptr;
    int revert = 0;
    XGetInputFocus(dpy, &focus, &revert);
    if (focus == PointerRoot || focus == 0)
        return false;
    /* the window itself, or the frame a window manager put around it */
    for (Window w = panel; w && w != root;) {
        if (w == focus)
            return false;
        unsigned int n = 0;
        if (!XQueryTree(dpy, w, &root, &parent, &kids, &n))
            break;
        if (kids)
            XFree(kids);
        w = parent;
    }
    return true;
}
