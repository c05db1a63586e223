/*
 * The window layer's Xlib and GLX side: window class, the display's DPI, how the program ends
 * when its windows or display go, the panel appearing without the focus and
 * on the screen, Shift+Tab, where the keyboard focus is, the rect copy to the
 * screen and the display's name (glui_x11.h).
 */
#include "glui_clock.h"
#include "glui_x11.h"

#include <GL/freeglut.h>
#include <GL/glx.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

/* DPI: the reference the toolkit's sizes are drawn for, and the scale's bounds */
static const double GLUI_DPI_REFERENCE = 96.0;
static const float GLUI_SCALE_MIN = 0.5f, GLUI_SCALE_MAX = 4.0f;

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

/* Xrm's precedence for a resource name pattern that matches Xft.dpi (class
 * Xft.Dpi), 0 when it does not match. Level by level, Xrm prefers a component
 * given over one skipped by "*", a name over a class over "?", and a tight
 * binding over a loose one; the rank orders patterns the same way. */
static int xft_dpi_rank(const char *pattern, size_t n)
{
    const char *part[3];
    size_t len[3];
    bool loose[3];
    int parts = 0;
    size_t i = 0;
    while (i < n) {
        bool star = false;
        for (; i < n && (pattern[i] == '.' || pattern[i] == '*'); ++i)
            star = star || pattern[i] == '*';
        const size_t from = i;
        while (i < n && pattern[i] != '.' && pattern[i] != '*')
            ++i;
        if (i == from)
            break; /* a trailing binding names nothing */
        if (parts == 2)
            return 0; /* more levels than Xft.dpi has */
        part[parts] = pattern + from;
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
 * "pattern: value", "!" comments and "#" directives skipped, blanks
 * around the pattern and before the value dropped; of the lines that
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
            const char *pattern_end = colon;
            while (pattern_end > p && (pattern_end[-1] == ' ' || pattern_end[-1] == '\t'))
                --pattern_end;
            const int rank = xft_dpi_rank(p, static_cast<size_t>(pattern_end - p));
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

/* How X errors are taken: whether exit() has begun (the user's quit, or GLUT's on
 * a closed window), and whether a window another client owns is being asked
 * about (it may be gone) */
struct Ending {
    bool exiting;
    bool asking_foreign;
};
static Ending g_ending;

/* Windows another client may destroy without ending the program (the panels):
 * an error about one marks it lost, and it is drawn no more */
enum { GLUI_LOSABLE_MAX = 8 };
struct LosableWindows {
    Window xid[GLUI_LOSABLE_MAX];
    bool lost[GLUI_LOSABLE_MAX];
    int count;
};
static LosableWindows g_losable;

int glui_x11_losable_current_window()
{
    const Window w = glXGetCurrentDrawable();
    if (!w || g_losable.count == GLUI_LOSABLE_MAX)
        return -1;
    g_losable.xid[g_losable.count] = w;
    g_losable.lost[g_losable.count] = false;
    return g_losable.count++;
}

bool glui_x11_lost(int losable) { return losable >= 0 && losable < g_losable.count && g_losable.lost[losable]; }

/* Marks the losable window an error is about; false if it is none of them. */
static bool lose_window(XID about)
{
    for (int i = 0; i < g_losable.count; ++i)
        if (g_losable.xid[i] == about) {
            g_losable.lost[i] = true;
            return true;
        }
    return false;
}

static void note_exiting() { g_ending.exiting = true; }

/*
 * An X error on the windows' connection: one of our windows was destroyed by
 * another client (nothing else a running program asks can fail, but a window
 * manager's frame asked about as it goes, which is only passed over). A panel
 * is lost and the program goes on without it; otherwise the main window is gone. During an
 * exit it is GLUT destroying that window again, and the exit goes on with its
 * own status. Otherwise one line and _exit(1): Xlib's default handler calls
 * exit from inside Xlib, and GLUT's exit handler then waits for the display's
 * lock at times, for ever.
 */
static int on_x_error(Display *dpy, XErrorEvent *e)
{
    if (g_ending.exiting || (g_ending.asking_foreign && e->error_code == BadWindow) || lose_window(e->resourceid))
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
    if (!g_ending.exiting)
        std::fprintf(stderr, "%s: the X display is gone; ending\n", program_invocation_short_name);
    _exit(g_ending.exiting ? 0 : 1);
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

/* ---- the panel appearing without the focus, and on the screen ---- */

/* Start-up waits on the window manager: how long it may take to manage or
 * withdraw a window, seconds (past this the window goes on without it), and
 * how often it is asked meanwhile, nanoseconds (5 ms) */
static const double GLUI_WM_WAIT_S = 2.0;
static const int GLUI_WM_MAP_RETRIES = 2; /* maps again of a window a slow window manager dropped */
static const long GLUI_WM_POLL_NS = 5000000;
/* Most atoms read from _NET_SUPPORTED */
static const long GLUI_WM_SUPPORTED_MAX = 1024;
/* A work area narrower or lower than this part of the screen holds no usable panel */
static const long GLUI_WORK_AREA_MIN_PART = 3;

/* Up to max values of w's format-32 property of the given type, into out; how
 * many, 0 when it is absent or malformed (another client wrote it). */
static unsigned long read_longs(Display *dpy, Window w, Atom property, Atom type, long *out, long max)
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

/* w's ICCCM state: WithdrawnState when it has none or a malformed one. */
static long wm_state(Display *dpy, Window w)
{
    const Atom atom = XInternAtom(dpy, "WM_STATE", False);
    long state = WithdrawnState;
    return read_longs(dpy, w, atom, atom, &state, 1) == 1 ? state : WithdrawnState;
}

static int map_state(Display *dpy, Window w)
{
    XWindowAttributes a;
    return XGetWindowAttributes(dpy, w, &a) ? a.map_state : -1;
}

/* A window manager redirects the root's map requests. */
static bool window_manager_runs(Display *dpy)
{
    XWindowAttributes a;
    return XGetWindowAttributes(dpy, DefaultRootWindow(dpy), &a) && (a.all_event_masks & SubstructureRedirectMask);
}

/* The window manager speaks EWMH: the root names its check window, which names
 * itself (a stale property from one that has gone does not). */
static bool ewmh_window_manager(Display *dpy)
{
    const Atom check = XInternAtom(dpy, "_NET_SUPPORTING_WM_CHECK", False);
    long wm = 0, self = 0;
    if (read_longs(dpy, DefaultRootWindow(dpy), check, XA_WINDOW, &wm, 1) != 1 || wm == 0)
        return false;
    g_ending.asking_foreign = true; /* the check window is the window manager's: it may be gone */
    const bool named = read_longs(dpy, static_cast<Window>(wm), check, XA_WINDOW, &self, 1) == 1;
    g_ending.asking_foreign = false;
    return named && self == wm;
}

static bool managed(Display *dpy, Window w)
{
    const long state = wm_state(dpy, w);
    return state == NormalState || state == IconicState;
}

static bool shown(Display *dpy, Window w) { return managed(dpy, w) && map_state(dpy, w) == IsViewable; }

/* ICCCM 4.1.4: withdrawn once the window manager has unmapped it and dropped its state */
static bool withdrawn(Display *dpy, Window w)
{
    return map_state(dpy, w) == IsUnmapped && wm_state(dpy, w) == WithdrawnState;
}

/* Asks the server until test holds or the bound passes. Only round trips: the
 * events they queue stay for GLUT, which shares the connection. */
static bool wait_window(Display *dpy, Window w, bool (*test)(Display *, Window))
{
    const double end = glui_seconds() + GLUI_WM_WAIT_S;
    while (!test(dpy, w)) {
        if (glui_seconds() >= end)
            return false;
        const timespec pace = {0, GLUI_WM_POLL_NS};
        nanosleep(&pace, nullptr);
    }
    return true;
}

/* Whether the window manager lists atom in _NET_SUPPORTED. */
static bool wm_supports(Display *dpy, Atom atom)
{
    static long atoms[GLUI_WM_SUPPORTED_MAX];
    const unsigned long n = read_longs(dpy, DefaultRootWindow(dpy), XInternAtom(dpy, "_NET_SUPPORTED", False),
                                       XA_ATOM, atoms, GLUI_WM_SUPPORTED_MAX);
    for (unsigned long i = 0; i < n; ++i)
        if (static_cast<Atom>(atoms[i]) == atom)
            return true;
    return false;
}

bool glui_x11_give_back_focus(int glut_window, int keeper)
{
    const Window to = x_window_of(keeper);
    const Window from = x_window_of(glut_window); /* leaves it current: its connection */
    Display *dpy = glXGetCurrentDisplay();
    if (!dpy || !from || !to)
        return false;
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(dpy, &focus, &revert);
    if (focus != from)
        return false;
    const Atom active = XInternAtom(dpy, "_NET_ACTIVE_WINDOW", False);
    if (wm_supports(dpy, active)) {
        XEvent e = {};
        e.xclient.type = ClientMessage;
        e.xclient.window = to;
        e.xclient.message_type = active;
        e.xclient.format = 32;
        e.xclient.data.l[0] = 1; /* source: an application */
        e.xclient.data.l[1] = CurrentTime;
        e.xclient.data.l[2] = static_cast<long>(from); /* our window that is active now */
        if (XSendEvent(dpy, DefaultRootWindow(dpy), False, SubstructureRedirectMask | SubstructureNotifyMask, &e)) {
            XFlush(dpy);
            return true;
        }
    }
    XSetInputFocus(dpy, to, RevertToParent, CurrentTime);
    XFlush(dpy);
    return true;
}

/* GLUT maps a window as it creates it (and waits until it is mapped), before the
 * hint can be set, so the window is withdrawn and mapped again: the window
 * manager then sees it from the start. Each step waits for the window manager
 * to have done the last, as the ICCCM asks: a map sent while it still
 * withdraws the window is lost with some. */
void glui_x11_appear_unfocused()
{
    Display *dpy = glXGetCurrentDisplay();
    const Window w = glXGetCurrentDrawable();
    if (!dpy || !w)
        return;
    const long zero = 0; /* format 32 properties are longs to Xlib */
    XChangeProperty(dpy, w, XInternAtom(dpy, "_NET_WM_USER_TIME", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(&zero), 1);
    if (!window_manager_runs(dpy) || !ewmh_window_manager(dpy)) {
        /* nobody decides about focus (keys follow the pointer), or a window manager
         * that reads no _NET_WM_USER_TIME: withdrawing the window gains nothing */
        XFlush(dpy);
        return;
    }
    wait_window(dpy, w, managed);
    if (XWithdrawWindow(dpy, w, DefaultScreen(dpy)))
        wait_window(dpy, w, withdrawn);
    /* a window manager slower than the wait may still be withdrawing it and
     * drop the map: while it stays withdrawn, it is mapped again */
    XMapWindow(dpy, w);
    for (int i = 0; !wait_window(dpy, w, shown) && withdrawn(dpy, w) && i < GLUI_WM_MAP_RETRIES; ++i)
        XMapWindow(dpy, w);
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
    if (read_longs(dpy, root, XInternAtom(dpy, "_NET_CURRENT_DESKTOP", False), XA_CARDINAL, &desktop, 1) != 1 ||
        desktop < 0 || desktop >= GLUI_WM_SUPPORTED_MAX / 4)
        desktop = 0;
    static long areas[GLUI_WM_SUPPORTED_MAX];
    const unsigned long n = read_longs(dpy, root, XInternAtom(dpy, "_NET_WORKAREA", False), XA_CARDINAL, areas,
                                       4 * (desktop + 1));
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

void glui_x11_frame_extents(int extents[4])
{
    Display *dpy = glXGetCurrentDisplay();
    const Window w = glXGetCurrentDrawable();
    long e[4] = {0, 0, 0, 0};
    extents[0] = extents[1] = extents[2] = extents[3] = 0;
    if (!dpy || !w ||
        read_longs(dpy, w, XInternAtom(dpy, "_NET_FRAME_EXTENTS", False), XA_CARDINAL, e, 4) != 4)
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

void glui_x11_raise()
{
    Display *dpy = glXGetCurrentDisplay();
    const Window w = glXGetCurrentDrawable();
    if (!dpy || !w)
        return;
    XRaiseWindow(dpy, w);
    XFlush(dpy);
}

void glui_x11_stack_below(int glut_window, int over)
{
    const Window below = x_window_of(glut_window);
    const Window above = x_window_of(over); /* leaves it current: its connection */
    Display *dpy = glXGetCurrentDisplay();
    if (!dpy || !below || !above)
        return;
    /* ICCCM 4.1.5: a reparented window's sibling is the window manager's to
     * find, so the request goes through it when the plain one cannot */
    XWindowChanges to;
    to.sibling = above;
    to.stack_mode = Below;
    XReconfigureWMWindow(dpy, below, DefaultScreen(dpy), CWSibling | CWStackMode, &to);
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
    /* the window itself, or the frame a window manager put around it (which it
     * may destroy meanwhile: then the walk ends there) */
    int answer = GLUI_FOCUS_ELSEWHERE;
    g_ending.asking_foreign = true;
    for (Window w = panel; w && w != root;) {
        if (w == focus) {
            answer = GLUI_FOCUS_HERE;
            break;
        }
        unsigned int n = 0;
        if (!XQueryTree(dpy, w, &root, &parent, &kids, &n))
            break;
        if (kids)
            XFree(kids);
        w = parent;
    }
    g_ending.asking_foreign = false;
    return answer;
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
