/*
 * The window layer's Xlib and GLX calls on GLUT's connection (but the event
 * converters, glui_x11_events.h, and the key records, glui_x11_keys.h), for
 * what freeglut does not give. One header, in sections by the file that holds
 * each job. On X11 the current GLX drawable of a freeglut window is its X
 * window, which is how these reach the windows; a call naming a GLUT window
 * finds its X window, and work run later from the program's loop is queued, the
 * window layer's way (glui_x11_use_window_layer), since this layer speaks X only.
 */
#ifndef GLUI_GLUI_X11_H
#define GLUI_GLUI_X11_H

#include <string>

struct GLUI_StartFocus;

/* ---- x11.cpp: a window's own X side ---- */

/* What the desktop layer asks of the window layer, which alone speaks GLUT:
 * installed by it before its first window's events are converted. */
struct GLUI_X11WindowLayer {
    /* The X window of a GLUT window, or 0; the current window is left current
     * (with none, this one becomes current) */
    unsigned long (*x_window_of)(int glut_window);
    /* fn(value) from the program's loop soon, outside Xlib; it only queues, so
     * it may be called under the display's lock. False, and nothing queued,
     * once the loop has begun to end (its last XCloseDisplay still reads events). */
    bool (*later)(void (*fn)(int), int value);
};
void glui_x11_use_window_layer(const GLUI_X11WindowLayer *layer);
/* The installed window layer's answers: 0 and false while there is none. */
unsigned long glui_x11_window_of(int glut_window);
bool glui_x11_later(void (*fn)(int), int value);
/* The X window of the current GLUT window, or 0. */
unsigned long glui_x11_current_window();

/* WM_CLASS (instance, class) for the current GLUT window and every one named after it. */
void glui_x11_set_class(const char *instance, const char *class_name);
/* Sets WM_CLASS on the current GLUT window as glui_x11_set_class chose it;
 * does nothing before that choice. */
void glui_x11_name_current_window();

/* The current GLUT window's largest size for the window manager (WM_NORMAL_HINTS),
 * and for software GL (glui_x11_hold_drawable). */
void glui_x11_bound_current_window(int most_w, int most_h);

/* The panels' scale for the display's Xft.dpi (see glui_scale_for_resources). */
float glui_x11_dpi_scale();

/* The current window goes above its siblings (the window manager may decide). */
void glui_x11_raise();

/* X sends Shift+Tab as ISO_Left_Tab, which has no text and no GLUT key: on the
 * current window's connection it reads as a tab, so GLUT reports Tab with Shift. */
void glui_x11_bind_left_tab();

/* Whether the current context's display can copy a rect of the back buffer to
 * the front, keeping the back buffer (GLX_MESA_copy_sub_buffer). */
bool glui_x11_find_copy_rect();
/* Copies that rect of the current window, GL pixels from the bottom; nothing
 * without the extension. */
void glui_x11_copy_rect(int x, int y, int w, int h);

/* The display of the current context, as DISPLAY names it, or null. */
const char *glui_x11_display_name();

/* The title a GLUT window shows (WM_NAME), empty when it has none. */
std::string glui_x11_window_title(int glut_window);
/* Whether events wait on GLUT's connection: input that came with the one
 * being handled, which its frame can wait for. */
bool glui_x11_events_queued();

/* ---- drawable_bound.cpp: the size software GL reads of our windows ---- */

/* The size GL's own XGetGeometry gets for X window xid is at most most_w x most_h
 * from now on, whatever another client resized it to */
void glui_x11_hold_drawable(unsigned long xid, int most_w, int most_h);
/* Whether GL's buffers of held window xid are w x h, as GL last asked (any
 * size for a window not held): a rect of the window is in them only then. */
bool glui_x11_gl_size_is(unsigned long xid, int w, int h);

/* ---- x11_ending.cpp: how the program ends when its windows or display go ---- */

/*
 * After glutInit: an X error on the windows' connection (a window destroyed
 * by another client) or a lost display ends the program at once with status 1
 * and one line on stderr, instead of through exit handlers that can hang;
 * during an exit already under way (the user's quit) such errors are ignored,
 * so a window gone before it does not change the exit's status.
 */
void glui_x11_guard_ending();

/* While on: X errors about a window another client owns (BadWindow) are passed
 * over, for what freeglut reads of the desktop before any of it can be caught;
 * off: as glui_x11_guard_ending says. Needs no display yet. */
void glui_x11_pass_foreign_errors(bool on);

/* The current GLUT window may be destroyed by another client while the program
 * goes on (a panel): the errors about it mark it lost instead of ending the
 * program. Returns its number for glui_x11_lost, or -1. */
int glui_x11_losable_current_window();
bool glui_x11_lost(int slot);

/* For the desktop layer's own requests about a window another client owns (a
 * frame, a check window): while on, the errors it may cause are passed over. */
void glui_x11_asking_foreign(bool on);

/* ---- x11_wm.cpp: what the window manager and the root say (glui_x11_wm.h) ---- */

/* The work area of the current window's screen as x, y, width, height: the
 * current desktop's _NET_WORKAREA when it lies on the screen and spans at least
 * a third of it each way, else the whole screen. */
void glui_x11_work_area(int area[4]);

/* The window manager's frame around the current window: left, right, top and
 * bottom widths from _NET_FRAME_EXTENTS, else (a manager that sets none, as
 * ICCCM-only ones) from the frame window it was reparented into; zeros when
 * there is neither, or either is out of bounds. */
void glui_x11_frame_extents(int extents[4]);

/* Whether the root window of the current context's display has a property of this name. */
bool glui_x11_root_has_property(const char *name);

/* ---- x11_start_focus.cpp: a panel's start-up focus, its X side ---- */

/* The start-up of the current GLUT window, a panel just mapped (glui_start_focus.h):
 * a _NET_WM_USER_TIME of 0 tells an EWMH window manager it was not asked for, and
 * the server's extensions or its outputs' names say whether it is Xwayland;
 * has_keeper: another GLUT window of the program had the focus. After
 * glui_x11_guard_ending: the window manager's check window may be stale. */
void glui_x11_start_focus_begin(GLUI_StartFocus *s, bool has_keeper);

/* One step of the start-up of GLUT window panel beside GLUT window keeper (0 for
 * none): what the server shows, the step, its requests. Milliseconds until the
 * next step, -1 once done. touched, lost and drawn as in GLUI_StartSeen. */
int glui_x11_start_focus_step(GLUI_StartFocus *s, int panel, int keeper, bool touched, bool lost, bool drawn);

/* ---- x11_focus.cpp: where the keys go ---- */

/* Where the X input focus is, seen from a GLUT window (which window gets the keys;
 * which control of a panel has them is the keyboard's, glui_keys.h) */
enum {
    GLUI_INPUT_FOCUS_HERE = 0,      /* on the window, or the frame a window manager put around it,
                                       or keys follow the pointer and it is over the window */
    GLUI_INPUT_FOCUS_ELSEWHERE = 1, /* on another window */
    GLUI_INPUT_FOCUS_POINTER = 2    /* PointerRoot or none, and the pointer is over another window */
};
int glui_x11_input_focus(int glut_window);

#endif
