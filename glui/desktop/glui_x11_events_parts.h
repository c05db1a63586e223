/*
 * What the files on GLUT's Xlib connection that follow its events share among
 * themselves: the converters (x11_events.cpp) hand what they see to the watches
 * kept beside them. For those files alone; the rest of the program uses
 * glui_x11_events.h.
 */
#ifndef GLUI_GLUI_X11_EVENTS_PARTS_H
#define GLUI_GLUI_X11_EVENTS_PARTS_H

#include <X11/Xlib.h>

/* x11_user_time.cpp: the presses are marked on the converters' display, with
 * its atom interned as the converters are installed. */
void glui_x11_user_time_start(Display *dpy);

/* A press the server sent to w at time: noted, its write queued. */
void glui_x11_user_time_note(Window w, unsigned long time);

#endif
