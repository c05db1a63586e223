/*
 * How the program ends when its windows or its display go, on GLUT's Xlib
 * connection: the X error and I/O error handlers, the panels another client may
 * destroy (lost, the program goes on), and the errors about other clients'
 * windows passed over while the desktop layer asks about them (glui_x11.h).
 */
#include "glui_x11.h"

#include <GL/glx.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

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

bool glui_x11_lost(int slot) { return slot >= 0 && slot < g_losable.count && g_losable.lost[slot]; }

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
    const bool gone = e->error_code == BadWindow || e->error_code == BadDrawable; /* a window, or its geometry */
    if (g_ending.exiting || (g_ending.asking_foreign && gone) || lose_window(e->resourceid))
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

void glui_x11_pass_foreign_errors(bool on)
{
    XSetErrorHandler(on_x_error);
    g_ending.asking_foreign = on;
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

void glui_x11_asking_foreign(bool on) { g_ending.asking_foreign = on; }
