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
 * window) can be seen, from the server's real events: its map state and its
 * ancestors', full obscuring, its WM_STATE or _NET_WM_STATE changed, and the
 * user's acts in it. A real unmap or full obscuring reaches freeglut no more:
 * it would stop servicing the window's posted redraws and spin on them, and
 * whether to draw at all is the idle loop's to decide (glui_x11_view_hidden).
 *
 * Other clients' windows are watched on the same connection for readers of
 * connections of their own (the XSETTINGS manager's): one registration each,
 * adding to this connection's mask on the window only what it lacked, and
 * taking back only that. The windows of this connection are never watched so:
 * their masks are the program's.
 *
 * They also record the panel windows' key events (glui_x11_keys.h) and note
 * the windows' moves and focus changes (glui_x11_events_watch_frames).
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

/* The window of GLUT window glut_window reports its focus too; noted runs
 * from a GLUT timer after any of the program's windows moved, was resized, or
 * gained or lost the keyboard focus (one noted for all). */
void glui_x11_events_watch_frames(int glut_window, void (*noted)());

/* The keyboard focus of the program's own X window w (a panel, or its keeper)
 * is followed: moved runs from a GLUT timer after the server's FocusIn or
 * FocusOut on it, so where the focus is need be asked only when it may have moved. */
void glui_x11_events_watch_focus(unsigned long w, void (*moved)());

/* The server's time of the latest key or button event it sent to the program's
 * windows (events other clients sent do not count), X milliseconds; 0 before
 * any. Read as the events are taken in: it may be a slightly later user event's. */
unsigned long glui_x11_input_time();

/* From now on each key or button press the server sends to one of the
 * program's windows is written to that window as its _NET_WM_USER_TIME. For
 * when the start-up focus is settled (glui_start_focus.h). */
void glui_x11_events_mark_user_time();

/* The key presses and releases the server sends to the program's X window from
 * go to its X window to instead, as if typed there (freeglut hands them to to's
 * callbacks), from the next read of the connection until called again; to 0 ends it. */
void glui_x11_events_forward_keys(unsigned long from, unsigned long to);

/* A registration for events about other clients' windows: noted runs from a
 * GLUT timer after a PropertyNotify, DestroyNotify or ClientMessage about the
 * window it watches. Its number, -1 when all are taken. */
int glui_x11_events_foreign_watch(void (*noted)());

/* Registration id watches w for mask from now on (0: none), and stops watching
 * the window it watched before. False when w is refused: a window of this
 * connection (the program's own). */
bool glui_x11_events_watch_foreign(int id, unsigned long w, long mask);

/* Whether the watched window cannot be seen: not viewable (it or an ancestor
 * unmapped: minimised, or on a workspace not shown), fully obscured, or, where
 * a compositing manager keeps a minimised window mapped, Iconic or
 * _NET_WM_STATE_HIDDEN until the user's next act in it. Asks the server only
 * after its events. */
bool glui_x11_view_hidden();

#endif
