/*
 * The key echo's connection (key_echo.cpp): the accessibility bus thread's
 * own view of the panels' key events, so that it can offer each key to the
 * screen reader the moment X sends it, however long the program's thread is
 * busy drawing. Its own Xlib display, with XCB owning the event queue (errors
 * come back as events and are dropped, never reaching Xlib's process-wide
 * handler), selecting KeyPress and KeyRelease on the panel windows: every
 * client keeps its own event mask on a window, so GLUT's connection keeps
 * its masks and sees the same events. One thread only, the one that opened it.
 */
#ifndef GLUI_GLUI_KEY_ECHO_H
#define GLUI_GLUI_KEY_ECHO_H

#include "glui_x11_keys.h"

/* Windows whose keys the echo reads at most */
enum { GLUI_KEY_ECHO_WINDOWS_MAX = 8 };

/* Opens the connection to display_name and selects the key events of windows[0..n)
 * (a window another client destroyed is passed over). Its descriptor to wait on,
 * -1 when no connection could be made. */
int glui_key_echo_open(const char *display_name, const unsigned long *windows, int n);

/*
 * The key events read so far, oldest first, at most max, with their meaning
 * read on this connection's keymap; every other event and error is dropped (a
 * keyboard mapping change read). How many; fewer than max when none is left
 * queued. -1 once the connection is broken: it is closed, and read no more.
 */
int glui_key_echo_read(GLUI_XKey *keys, GLUI_XKeyMeaning *meanings, int max);

#endif
