/* The display's first look: its own short connection, before freeglut's. */
#include "display_check.h"
#include "glui_x11_wm.h"

#include <X11/Xlib.h>

/* X errors on the check's connection pass: the window manager's check window,
 * another client's, may be gone, and its read then reads nothing */
static int pass_error(Display *, XErrorEvent *) { return 0; }

bool check_display(const char *name, DisplayFacts *facts)
{
    Display *dpy = XOpenDisplay(name);
    if (!dpy)
        return false;
    /* the process's handler, for this connection's short life; freeglut's and the
       toolkit's come later */
    XErrorHandler before = XSetErrorHandler(pass_error);
    facts->wm_full_screen = glui_x11_wm_does_full_screen(dpy);
    XCloseDisplay(dpy);
    XSetErrorHandler(before);
    return true;
}
