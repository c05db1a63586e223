/*
 * Where the keys go, seen from a GLUT window on GLUT's Xlib connection: the X
 * input focus on the window or its frame, or, with none, the pointer over it
 * (glui_x11.h).
 */
#include "glui_x11.h"

#include <GL/glx.h>
#include <X11/Xlib.h>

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
    const Window panel = glui_x11_window_of(glut_window); /* leaves a GLUT window current: its connection */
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
