/*
 * The windows' X connection, seen before freeglut reads it: Xlib's per-type
 * wire-to-event converters, chained to the ones before, pass on only what
 * the X server or the window manager may say. An event that another client
 * sent to a window alone (XSendEvent: its send_event flag set) never hides,
 * unmaps, resizes or closes a window; a window manager's ICCCM synthetic
 * ConfigureNotify is kept as a position only; WM_DELETE_WINDOW counts only
 * inside a WM_PROTOCOLS ClientMessage. Key and pointer input a client sends
 * act as typed (as toolkits do: test drivers and on-screen keyboards send it).
 *
 * The same converters note whether one watched window (the main graphics
 * window) can be seen, from the server's real events: mapped, fully
 * obscured, and its WM_STATE or _NET_WM_STATE changed. A real unmap or full
 * obscuring reaches freeglut no more: it would stop servicing the window's
 * posted redraws and spin on them, and whether to draw at all is the idle
 * loop's to decide (glui_x11_view_hidden).
 *
 * The converters run under the display's lock, so they only read the event
 * and set fields here; what needs the server runs later, from a GLUT timer.
 */
#ifndef GLUI_GLUI_X11_EVENTS_H
#define GLUI_GLUI_X11_EVENTS_H

/* Installs the converters on the current GLUT window's display (once), and
 * learns the current window's size from the server. */
void glui_x11_events_guard();

/* Watches the X window of GLUT window glut_window; changed runs from a GLUT
 * timer whenever its visibility may have changed. */
void glui_x11_events_watch(int glut_window, void (*changed)());

/* Another client's window w, watched on the windows' connection for mask, for a
 * reader of a connection of its own that would otherwise poll it: noted runs
 * from a GLUT timer after a PropertyNotify, DestroyNotify or ClientMessage about
 * any window watched so (slot 0 or 1; w 0 watches none there). */
void glui_x11_events_watch_foreign(int slot, unsigned long w, long mask, void (*noted)());

/* Whether the watched window cannot be seen: unmapped, fully obscured, Iconic,
 * or _NET_WM_STATE_HIDDEN while mapped (window managers that keep a minimised
 * window mapped). Asks the server only after a state property changed. */
bool glui_x11_view_hidden();

#endif
