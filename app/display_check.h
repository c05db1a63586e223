/* The display, looked at once before glutInit opens it: whether there is one to
 * open at all, and what freeglut's full screen will do on it. */
#ifndef APP_DISPLAY_CHECK_H
#define APP_DISPLAY_CHECK_H

struct DisplayFacts {
    /* The window manager does full screen itself (EWMH's _NET_WM_STATE_FULLSCREEN),
     * and gives the window its place back after; without one freeglut resizes the
     * window alone, and what it leaves behind is the program's to put right. */
    bool wm_full_screen = false;
};

/* Opens name (null or empty: $DISPLAY, as Xlib and freeglut take it) on a
 * connection of its own, learns facts and closes it again; false when it
 * cannot be opened. */
bool check_display(const char *name, DisplayFacts *facts);

#endif
