/*
 * Work handed to the program's thread by the toolkit's own threads (one that
 * waits on the accessibility bus, one that waits on the selections'
 * connection). Those threads never touch the program's state: they post a
 * function, and the program's thread runs it from GLUT's main loop, at once.
 *
 * freeglut sleeps in select() on its own X connection and nothing else, so the
 * wake is an X event on that connection: a ClientMessage sent over an XCB
 * connection of the wake's own to one of the program's windows, with an empty
 * event mask, which the server delivers to the window's creator (GLUT's
 * connection). The event converters note it and queue a GLUT timer that runs
 * the posted work outside Xlib, and leave the event in freeglut's queue, which
 * ignores it: freeglut reads its socket once more just before it sleeps, with
 * the sleep's length already chosen, and only an event left queued keeps it
 * from sleeping past the new timer. Another client may send the same message:
 * it runs only what was posted, which is nothing.
 */
#ifndef GLUI_GLUI_WAKE_H
#define GLUI_GLUI_WAKE_H

/* Posted work waiting at most; a post beyond it is refused */
enum { GLUI_WAKE_QUEUE_MAX = 1024 };

/* Opens the wake's own XCB connection to display_name; wake events go to
 * window (an X window of the program's on GLUT's connection, one that lives as
 * long as the program: the main window). The program's thread, once, after the
 * event converters are installed (glui_x11_events_guard) and before any post.
 * False without a connection; later calls only say whether it is up. */
bool glui_wake_start(const char *display_name, unsigned long window);

/* Any thread: fn(arg) runs on the program's thread from GLUT's main loop, soon
 * (the loop wakes for it), in the order posted. False, and nothing queued,
 * without a started wake or when GLUI_WAKE_QUEUE_MAX posts already wait. */
bool glui_wake_post(void (*fn)(void *), void *arg);

/* For the event converters, under the display's lock: whether a ClientMessage
 * with this window, type and format is a wake. */
bool glui_wake_is_wake(unsigned long window, unsigned long message_type, int format);

/* The converters took a wake: the posted work runs from a GLUT timer. Queues
 * nothing of X's (glutTimerFunc only links a timer), so it is safe under the
 * display's lock. */
void glui_wake_noted();

#endif
