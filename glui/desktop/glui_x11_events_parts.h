/*
 * What the files on GLUT's Xlib connection that follow its events share among
 * themselves: the converters (x11_events.cpp) hand what they see to the watches
 * kept beside them. For those files alone; the rest of the program uses
 * glui_x11_events.h.
 */
#ifndef GLUI_GLUI_X11_EVENTS_PARTS_H
#define GLUI_GLUI_X11_EVENTS_PARTS_H

#include <X11/Xlib.h>

/* What this connection selected on another client's window for one watcher */
struct ForeignSelection {
    Window w;   /* 0: none */
    long mask;  /* the events asked for */
    long added; /* of mask, what this connection had not selected on w before */
};

/* x11_events.cpp: the converters' display; null before they are installed. */
Display *glui_x11_events_display();

/* x11_events.cpp: the server's word on w, a window of the program's: its size
 * kept from attr, and whether its last VisibilityNotify fully obscured it. */
bool glui_x11_events_know(Window w, const XWindowAttributes &attr);

/* x11_view_watch.cpp: the atoms the watched window's state is read with,
 * interned on dpy as the converters are installed. */
void glui_x11_view_start(Display *dpy);

/* x11_view_watch.cpp: what the server sent that may change whether the watched
 * window can be seen, each about window w (the window mapped, unmapped or
 * reparented, made fully obscured or not, destroyed, or its property changed),
 * and a user's key, click, pointer move or expose in w. */
void glui_x11_view_note_tree(Window w, bool reparented);
void glui_x11_view_note_obscured(Window w, bool obscured);
void glui_x11_view_note_destroy(Window w);
void glui_x11_view_note_property(Window w, Atom property);
void glui_x11_view_note_act(Window w);

/* x11_view_watch.cpp: what the watched window's ancestor watches other than
 * but select on w. */
long glui_x11_view_selected(Window w, const ForeignSelection *but);

/* x11_user_time.cpp: the atom the presses are marked with, interned on dpy as
 * the converters are installed. */
void glui_x11_user_time_start(Display *dpy);

/* x11_user_time.cpp: a press the server sent to w at time: noted, its write queued. */
void glui_x11_user_time_note(Window w, unsigned long time);

/* x11_foreign_watch.cpp: e watches w for mask, adding to what this connection
 * selects there. Never a window of this connection: its mask is the program's
 * own. False when refused. */
bool glui_x11_foreign_select(Display *dpy, ForeignSelection *e, Window w, long mask);

/* x11_foreign_watch.cpp: e stops watching its window: only what it added and
 * no other watch needs is taken back. */
void glui_x11_foreign_unselect(Display *dpy, ForeignSelection *e);

/* x11_foreign_watch.cpp: an event about w: each reader watching it hears of it
 * from a GLUT timer. */
void glui_x11_foreign_note(Window w);

#endif
