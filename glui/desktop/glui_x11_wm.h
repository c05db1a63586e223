/*
 * The root's and the window manager's properties on an Xlib connection
 * (x11_wm.cpp): what the desktop layer's files and the program's display check
 * before glutInit read alike. Every value is another client's: bounded, checked
 * whole, absent when malformed.
 */
#ifndef GLUI_GLUI_X11_WM_H
#define GLUI_GLUI_X11_WM_H

#include <X11/Xlib.h>

/* Up to max values of w's format-32 property of the given type, into out; how
 * many, 0 when it is absent or malformed (another client wrote it) or the request
 * failed (w is gone). */
unsigned long glui_x11_read_longs(Display *dpy, Window w, Atom property, Atom type, long *out, long max);
/* Like glui_x11_read_longs, of a window another client owns, which may be gone or
 * never have been one: nothing is read, and its error is passed over by the
 * desktop layer's handler (glui_x11_asking_foreign), or by the caller's own
 * before glutInit. */
unsigned long glui_x11_read_foreign_longs(Display *dpy, Window w, Atom property, Atom type, long *out, long max);

/* w's ICCCM state: WithdrawnState when it has none or a malformed one. */
long glui_x11_wm_state(Display *dpy, Window w);
/* A window manager redirects the root's map requests. */
bool glui_x11_window_manager_runs(Display *dpy);
/* The window manager speaks EWMH: the root names its check window, which names itself. */
bool glui_x11_ewmh_window_manager(Display *dpy);
/* Whether the window manager lists atom in _NET_SUPPORTED (its first 4096 atoms). */
bool glui_x11_wm_supports(Display *dpy, Atom atom);
/* As freeglut decides at glutInit whether to ask the window manager for full
 * screen: an EWMH window manager that lists both _NET_WM_STATE and
 * _NET_WM_STATE_FULLSCREEN. */
bool glui_x11_wm_does_full_screen(Display *dpy);

#endif
